// SPDX-License-Identifier: GPL-3.0-or-later
// The Kelvo web service's browser pages.
#include "market/ServicePages.h"

#include "market/MarketText.h"
#include "text/TextCodec.h"

namespace kelvo::market {

namespace {

// Every page this file builds, redirects included, is sent with this type.
constexpr const char* kHtml = "text/html; charset=utf-8";

// A missing field and an empty one both come back as the empty string, so the validators below
// treat an absent field as an invalid one.
std::string Param(const ServicePages::Params& params, const std::string& name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string Escaped(std::string_view text) {
    std::string out;
    AppendHtmlEscaped(out, text);
    return out;
}

// Every page: a small header with the service's pages and the page's own part.
std::string Layout(std::string_view title, std::string_view body) {
    // Only the title is escaped here. The body goes in as given, so each caller escapes any user
    // or catalog text it puts into the body. Go() relies on the single "<title>" written below to
    // place its refresh tag inside the head.
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    AppendHtmlEscaped(out, title);
    out += R"( - Kelvo 返还</title>
<style>
body{font:14px/1.6 sans-serif;margin:0;color:#333}
header{background:#f60;padding:8px 24px}
header a{color:#fff;margin-right:18px;text-decoration:none;font-weight:bold}
main{max-width:720px;margin:16px auto;padding:0 16px}
.notice{background:#eefbe8;border:1px solid #9c6;padding:6px 10px}
.error{background:#fdecea;border:1px solid #e99;padding:6px 10px}
label{display:block;margin:8px 0}
table{border-collapse:collapse;width:100%}
td,th{border:1px solid #ddd;padding:4px 8px;text-align:left}
</style>
</head>
<body>
<header><a href="/">首页</a><a href="/setting.php">账户设置</a><a href="/addorder.htm">提交订单</a><a href="/ask.htm">帮助</a></header>
<main>
)";
    out += body;
    out += "</main>\n</body>\n</html>\n";
    return out;
}

Reply Page(std::string_view title, std::string_view body, int status = 200) {
    return Reply{status, kHtml, Layout(title, body), {}};
}

// Braced initialisation runs left to right, so the escaped link in the body is built from
// `location` before the string is moved into the reply's last field. A 303 makes the browser
// follow with a GET, so reloading the result page does not post the form again.
Reply Redirect(std::string location) {
    Reply r{303, kHtml, Layout("跳转", "<p><a href=\"" + Escaped(location) + "\">继续</a></p>"),
            std::move(location)};
    return r;
}

// Either message may be empty and then adds nothing. When both are given, the notice comes first.
std::string Messages(std::string_view notice, std::string_view error) {
    std::string out;
    if (!notice.empty()) out += "<p class=\"notice\">" + Escaped(notice) + "</p>\n";
    if (!error.empty()) out += "<p class=\"error\">" + Escaped(error) + "</p>\n";
    return out;
}

}  // namespace

ServicePages::ServicePages(const PageGenerator& pages, ServiceStore& store, std::string formToken)
    : m_pages(pages), m_store(store), m_formToken(std::move(formToken)) {}

Reply ServicePages::Home() const {
    return Page("购物返现", R"(<h1>买得划算，还能拿返还</h1>
<p>用 Kelvo 搜索宝贝时，结果列表的“返还”一栏显示这件宝贝可以拿到的返现：一个金额是这件宝贝的返还；
“约:”开头的是按店铺返还比例估算的金额。</p>
<ol>
<li>在 <a href="/setting.php">账户设置</a> 里绑定收款账户。</li>
<li>双击列表里有返还的宝贝，经由返还链接进入宝贝页面后下单。</li>
<li>确认收货后，到 <a href="/addorder.htm">提交订单</a> 填写订单号。</li>
<li>订单审核通过后，返现打入您绑定的收款账户。</li>
</ol>
<p>更多问题请看 <a href="/ask.htm">帮助</a>。</p>
)");
}

Reply ServicePages::Help() const {
    return Page("帮助", R"(<h1>常见问题</h1>
<h3>返还是怎么来的？</h3>
<p>卖家为推广宝贝支付佣金，我们把其中的大部分返还给您。</p>
<h3>为什么有的宝贝没有返还？</h3>
<p>只有参加推广的宝贝和店铺才有返还。店铺返还按成交价格和店铺的返还比例计算，列表里显示的是估算值。</p>
<h3>返现多久到账？</h3>
<p>确认收货并提交订单号后，一般在 15 天内审核完毕并打入收款账户。</p>
<h3>可以更换收款账户吗？</h3>
<p>可以，在 <a href="/setting.php">账户设置</a> 里重新绑定即可，以后的返现打入新账户。</p>
)");
}

// An empty form token never matches, even against an empty or missing "token" field, so without a
// token every POST is refused.
bool ServicePages::TokenMatches(const Params& params) const {
    return !m_formToken.empty() && Param(params, "token") == m_formToken;
}

// The drafts are the values the user just posted, written back escaped so that a rejected form
// keeps its input. GET callers pass empty drafts.
std::string ServicePages::SettingsBody(std::string_view notice, std::string_view error,
                                       std::string_view accountDraft,
                                       std::string_view nameDraft) const {
    std::string body = "<h1>账户设置</h1>\n" + Messages(notice, error);
    // The current account is read from the store on each render, so the page shows what was saved
    // before this request.
    if (auto bound = m_store.LoadPayoutAccount()) {
        body += "<p>当前收款账户：<b>" + Escaped(bound->account) + "</b>（" + Escaped(bound->name) +
                "），绑定于 " + Escaped(bound->updated) + "</p>\n";
    } else {
        body += "<p>您还没有绑定收款账户，返现将无法打款。</p>\n";
    }
    body += R"(<form method="post" action="/setting.php">
<input type="hidden" name="token" value=")" +
            Escaped(m_formToken) + R"(">
<label>收款账户（邮箱或手机号）<br><input name="account" maxlength="64" value=")" +
            Escaped(accountDraft) + R"("></label>
<label>收款人姓名<br><input name="name" maxlength="30" value=")" +
            Escaped(nameDraft) + R"("></label>
<button type="submit">保存</button>
</form>
)";
    return body;
}

// The POST path checks the token first (403, drafts dropped), then the fields (400, drafts kept),
// then the store (500). Only a successful save redirects, to the GET page with saved=1.
Reply ServicePages::Settings(bool post, const Params& params) const {
    if (!post) {
        const bool saved = Param(params, "saved") == "1";
        return Page("账户设置", SettingsBody(saved ? "收款账户已保存。" : "", "", "", ""));
    }
    if (!TokenMatches(params))
        return Page("账户设置", SettingsBody("", "表单已过期，请刷新页面后重新提交。", "", ""),
                    403);
    const std::string account = Param(params, "account");
    const std::string name = Param(params, "name");
    // The account is checked before the name, so when both are invalid only the account error is
    // shown.
    const char* error = !IsValidPayoutAccount(account) ? "请填写正确的邮箱或 11 位手机号。"
                        : !IsValidHolderName(name) ? "请填写收款人姓名（不超过 30 个字）。"
                                                   : nullptr;
    if (error) return Page("账户设置", SettingsBody("", error, account, name), 400);
    if (!m_store.SavePayoutAccount(account, name))
        return Page("账户设置", SettingsBody("", "保存失败，请稍后再试。", account, name), 500);
    return Redirect("/setting.php?saved=1");
}

std::string ServicePages::OrdersBody(std::string_view notice, std::string_view error,
                                     std::string_view orderDraft) const {
    std::string body = "<h1>提交订单</h1>\n" + Messages(notice, error);
    body += R"(<p>确认收货后填写订单号，审核通过后返现打入您的收款账户。</p>
<form method="post" action="/addorder.htm">
<input type="hidden" name="token" value=")" +
            Escaped(m_formToken) + R"(">
<label>订单号<br><input name="order" maxlength="20" value=")" +
            Escaped(orderDraft) + R"("></label>
<button type="submit">提交</button>
</form>
<h2>已提交的订单</h2>
)";
    // With no orders the table is left out, and the body ends with a short notice instead.
    const std::vector<OrderEntry> orders = m_store.Orders();
    if (orders.empty()) return body + "<p>还没有提交过订单。</p>\n";
    body += "<table>\n<tr><th>订单号</th><th>提交时间</th><th>状态</th></tr>\n";
    for (const OrderEntry& o : orders) {
        body += "<tr><td>" + Escaped(o.orderNo) + "</td><td>" + Escaped(o.submitted) +
                "</td><td>审核中</td></tr>\n";
    }
    return body + "</table>\n";
}

Reply ServicePages::Orders(bool post, const Params& params) const {
    if (!post) {
        const bool added = Param(params, "added") == "1";
        return Page("提交订单", OrdersBody(added ? "订单已提交，等待审核。" : "", "", ""));
    }
    if (!TokenMatches(params))
        return Page("提交订单", OrdersBody("", "表单已过期，请刷新页面后重新提交。", ""), 403);
    const std::string order = Param(params, "order");
    if (!IsValidOrderNo(order))
        return Page("提交订单", OrdersBody("", "订单号是 10 到 20 位数字。", order), 400);
    // Failed leaves the switch and falls through to the 500 page below, as would any result not
    // listed here.
    switch (m_store.AddOrder(order)) {
        case ServiceStore::AddResult::Added:
            return Redirect("/addorder.htm?added=1");
        case ServiceStore::AddResult::Duplicate:
            return Page("提交订单", OrdersBody("", "这个订单号已经提交过了。", order), 409);
        case ServiceStore::AddResult::Failed:
            break;
    }
    return Page("提交订单", OrdersBody("", "提交失败，请稍后再试。", order), 500);
}

// An "id" that names a catalog item takes precedence over "shop". The item page opens after one
// second through the refresh tag, and the link covers browsers that ignore it.
Reply ServicePages::Go(const Params& params) const {
    const Catalog& catalog = m_pages.GetCatalog();
    if (const CatalogItem* item = catalog.FindItem(Param(params, "id"))) {
        const std::string url = Escaped(m_pages.ItemUrl(*item));
        Reply r = Page("前往宝贝", "<p>正在前往宝贝页面：<a href=\"" + url + "\">" +
                                       Escaped(item->titleUtf8) + "</a></p>\n");
        r.body.insert(r.body.find("<title>"),
                      "<meta http-equiv=\"refresh\" content=\"1;url=" + url + "\">\n");
        return r;
    }
    const std::string shopId = Param(params, "shop");
    // An empty or absent "shop" skips the loop, so the request ends in NotFound(). Only the first
    // seller whose shopId matches is shown.
    for (std::size_t s = 0; s < catalog.Sellers().size() && !shopId.empty(); ++s) {
        const Seller& seller = catalog.Sellers()[s];
        if (seller.shopId != shopId) continue;
        std::string body = "<h1>" + Escaped(seller.nickUtf8) + " 的宝贝</h1>\n<ul>\n";
        int listed = 0;
        for (const CatalogItem& item : catalog.Items()) {
            // item.seller holds the seller's index in Sellers(). After 30 matches the loop keeps
            // scanning but lists nothing more.
            if (item.seller != static_cast<int>(s) || listed == 30) continue;
            body += "<li><a href=\"" + Escaped(m_pages.ItemUrl(item)) + "\">" +
                    Escaped(item.titleUtf8) + "</a> ￥" + item.price + "</li>\n";
            ++listed;
        }
        return Page("店铺返还", body + "</ul>\n");
    }
    return NotFound();
}

Reply ServicePages::NotFound() {
    return Page("页面不存在", "<h1>页面不存在</h1>\n<p><a href=\"/\">返回首页</a></p>\n", 404);
}

// Two forms are accepted. One is a mobile number: exactly 11 digits starting with 1. The other is
// a mail address with exactly one '@' that is not first.
bool ServicePages::IsValidPayoutAccount(std::string_view account) {
    if (account.empty() || account.size() > 64) return false;
    if (account.size() == 11 && account[0] == '1' &&
        account.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    const std::size_t at = account.find('@');
    if (at == 0 || at == std::string_view::npos || account.find('@', at + 1) != account.npos)
        return false;
    const std::size_t dot = account.rfind('.');
    if (dot == std::string_view::npos || dot < at + 2 || dot + 1 == account.size()) return false;
    for (char c : account) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '@' || c == '.' || c == '_' || c == '-' ||
                        c == '+';
        if (!ok) return false;
    }
    return true;
}

// A UTF-8 character takes at most 4 bytes, so a name longer than 4 * kMaxNameChars bytes cannot
// fit and is refused before any counting.
bool ServicePages::IsValidHolderName(std::string_view name) {
    if (name.empty() || name.size() > 4 * kMaxNameChars || !IsWellFormedUtf8(name)) return false;
    std::size_t chars = 0;
    // Control bytes are refused. Each byte that is not a continuation byte (10xxxxxx) starts a
    // character. "张三" is 6 bytes with 2 lead bytes, so it counts as 2 characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return false;
        chars += (c & 0xC0) != 0x80;
    }
    return chars <= kMaxNameChars;
}

// The order number must be 10 to 20 ASCII digits, with leading zeros allowed and no separators or
// spaces.
bool ServicePages::IsValidOrderNo(std::string_view orderNo) {
    return orderNo.size() >= 10 && orderNo.size() <= 20 &&
           orderNo.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace kelvo::market
