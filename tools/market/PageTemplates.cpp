// SPDX-License-Identifier: GPL-3.0-or-later
// The page texts of the local marketplace, written in UTF-8 and compiled to GBK once.
//
// A listing block runs from <h3 class="summary"> to the first "data-icon" after it, which is the
// seller's messaging-status span at the very end of the listing: everything the scraper reads
// sits between the two, and nothing else in a listing may look like the markup it reads.
#include "market/PageTemplates.h"

#include <array>
#include <string_view>

namespace kelvo::market::pages {

namespace {

// The slot names of the listing template, 35 in all, one for each distinct {{name}} in kListing.
// Several names occur there more than once: nid feeds the item attribute and the favourite,
// same-item, similar-item and rate links, itemUrl appears three times, and nick is both the shop
// link's title attribute and its text, so a nickname must be safe inside a double-quoted
// attribute. std::array rejects a longer list at compile time, but a shorter one compiles with
// trailing empty names, so this list and kLsSlotCount must change together.
constexpr std::array<std::string_view, kLsSlotCount> kListingSlots = {
    "position",  "nid",      "category", "mallClass", "itemUrl",   "titleAttr", "titleText",
    "attrs",     "home",     "search",   "props",     "promises",  "scoreDesc", "scoreServ",
    "scoreShip", "titleAlt", "picture",  "picTags",   "priceLine", "promo",     "shippingLine",
    "salesLine", "rate",     "shopId",   "credit",    "assets",    "rankIcon",  "legendLine",
    "shopUrl",   "nick",     "mallIcon", "location",  "goodRate",  "wangwang",  "similar"};

// The raw string opens with a line break, so listings appended one after another each start on a
// new line. The mallClass and titleAttr slots touch the text before them, so any text put there
// must begin with its own space; empty text leaves a plain class="item" and a link without a
// title. The options, quick-view and similar-items parts sit inside the scraped block and are
// hidden only by the page's CSS, so their slot texts must not contain data-icon or any markup a
// field pattern could match first. The last slot must open an element that the fixed data-icon
// text completes.
constexpr std::string_view kListing = R"(
<div class="item{{mallClass}}" nid="{{nid}}" data-category="{{category}}" data-pos="{{position}}">
<div class="col title">
<h3 class="summary"><a href="{{itemUrl}}" target="_blank" class="EventCanSelect"{{titleAttr}}>{{titleText}}</a></h3>
<p class="attribute">{{attrs}}</p>
<p class="opts">
<a class="J_Fav fav" href="http://{{home}}/popup/add_collection.htm?id={{nid}}&amp;itemid={{nid}}&amp;itemtype=1&amp;scjjc=2&amp;from=search" target="_blank" title="收藏这个宝贝">收藏</a>
<a class="same" href="http://{{search}}/search?type=same&amp;nid={{nid}}&amp;tab=coefp&amp;style=list" target="_blank" title="找同款宝贝">找同款</a>
<a class="similar" href="http://{{search}}/search?type=similar&amp;nid={{nid}}&amp;tab=coefp&amp;style=list" target="_blank" title="找相似宝贝">找相似</a>
</p>
<div class="quick-view hidden" data-lazy-layer="true">
<dl class="qv-props">
<dt>宝贝属性</dt>
{{props}}</dl>
<dl class="qv-service">
<dt>服务承诺</dt>
<dd>{{promises}}</dd>
</dl>
<dl class="qv-rate">
<dt>店铺动态评分</dt>
<dd><span class="label">描述相符：</span><em class="score">{{scoreDesc}}</em><span class="cmp up">高于同行业平均水平</span></dd>
<dd><span class="label">服务态度：</span><em class="score">{{scoreServ}}</em><span class="cmp">与同行业持平</span></dd>
<dd><span class="label">发货速度：</span><em class="score">{{scoreShip}}</em><span class="cmp down">低于同行业平均水平</span></dd>
</dl>
<div class="qv-similar">
<h4>看了该宝贝的人还看了</h4>
<ul>
{{similar}}</ul>
</div>
<div class="qv-more"><a href="{{itemUrl}}&amp;ref=quickview" target="_blank">查看宝贝详情&gt;&gt;</a></div>
</div>
</div>
<div class="col pic">
<div class="pic-box"><a href="{{itemUrl}}&amp;ref=pic" target="_blank" class="pic-link" title="{{titleAlt}}">{{picture}}</a></div>
<div class="pic-tags">{{picTags}}</div>
</div>
<div class="col price">
<ul class="price-info">
{{priceLine}}
<li class="promo">{{promo}}</li>
{{shippingLine}}
</ul>
</div>
<div class="col dealing">
<ul>
{{salesLine}}
<li class="rate"><a href="http://{{rate}}/detail/list_detail_rate.htm?itemId={{nid}}&amp;spuId=0&amp;sellerId={{shopId}}" target="_blank" title="查看宝贝评价">评价详情</a></li>
</ul>
</div>
<div class="col legend">
<ul>
<li class="legend1"><a href="http://{{home}}/go/rgn/rate/credit.php" target="_blank" title="卖家信用：{{credit}}"><img src="http://{{assets}}/newrank/{{rankIcon}}.gif" alt="信用等级" /></a></li>
{{legendLine}}
</ul>
</div>
<div class="col seller">
<p class="shop"><a href="{{shopUrl}}" target="_blank" class="shop-name" title="{{nick}}">{{nick}}</a>{{mallIcon}}</p>
<p class="loc">{{location}}</p>
<p class="shop-rate">好评率：<em>{{goodRate}}%</em></p>
<div class="ww">{{wangwang}}data-icon="small"></span></div>
</div>
</div>
)";

// The ten slot names of the search page chrome, kept in step with kSpSlotCount in the same way as
// the listing names. keyword lands in the title, the meta tags, the search box value and the
// crumb, so its text must suit both element text and a double-quoted attribute; keywordUrl is the
// form placed in query strings, used by the tab, sort, view and paging links. The categoryNav slot
// takes a ready list of links that sits inside the category filter's dd element.
constexpr std::array<std::string_view, kSpSlotCount> kSearchSlots = {
    "keyword", "keywordUrl",   "home",        "search",   "assets",
    "total",   "categoryName", "categoryNav", "listings", "shown"};

// The chrome has no h3 class="summary" and no data-icon, so every listing block a scraper finds
// comes from the listings slot inside the J_ListView div, after the column headings. The paging
// links are fixed and step by 44 (page 2 at s=44, page 3 at s=88, page 4 at s=132) whatever total
// says. The closing script, run on load and on each scroll, copies an image's data-ks-lazyload
// address into its src once the image's offsetTop is less than 300 pixels below the bottom of the
// window, then removes the attribute so the copy happens once.
constexpr std::string_view kSearchPage = R"(
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gbk" />
<meta http-equiv="X-UA-Compatible" content="IE=edge,chrome=1" />
<title>{{keyword}} - 淘宝网 搜索</title>
<meta name="keywords" content="{{keyword}}" />
<meta name="description" content="淘宝网为您找到{{total}}件{{keyword}}相关的宝贝，包括价格、图片、销量、评价等信息，更多{{keyword}}尽在淘宝网。" />
<link rel="shortcut icon" href="http://{{home}}/favicon.ico" type="image/x-icon" />
<link rel="stylesheet" href="http://{{assets}}/??p/global/1.0/global-min.css,p/search/2.3/list-min.css?t=20120315.css" />
<style type="text/css">
.list-view .item{position:relative;zoom:1;border-bottom:1px solid #e5e5e5;padding:10px 0 10px 0;overflow:hidden}
.list-view .item .col{float:left;display:inline;margin-right:10px}
.list-view .item .title{width:330px}
.list-view .item .pic{width:90px;text-align:center}
.list-view .item .price{width:90px;font-family:Arial}
.list-view .item .price em{font-size:14px;font-weight:bold;color:#f40;font-style:normal}
.list-view .item .dealing{width:100px;color:#666}
.list-view .item .legend{width:110px}
.list-view .item .seller{width:140px}
.list-view .mall-item{background:#fffcf5}
.list-view .quick-view{display:none}
.list-view .hidden{display:none}
.sort-bar{height:30px;line-height:30px;border:1px solid #e5e5e5;background:#f5f5f5;padding:0 10px}
.sort-bar a{margin-right:12px;color:#333;text-decoration:none}
.sort-bar a.selected{color:#f40;font-weight:bold}
.page-bottom{margin:20px 0;text-align:center}
.page-bottom a,.page-bottom span{display:inline-block;padding:0 8px;height:24px;line-height:24px;border:1px solid #ccc;margin:0 2px}
#footer{border-top:2px solid #f40;margin-top:20px;padding:10px 0;color:#666;text-align:center;font-size:12px}
</style>
<script type="text/javascript">
var g_config = {
    appId: 12,
    assetsServer: 'http://{{assets}}',
    toolbar: false,
    pageType: 'list',
    searchServer: 'http://{{search}}',
    lazyload: { threshold: 300, attribute: 'data-ks-lazyload' },
    wangwang: { display: 'inline', statusServer: 'http://{{home}}/wangwang/status' },
    timestamp: 20120315
};
(function (d) {
    var t = d.createElement('script');
    t.async = true;
    t.charset = 'gbk';
    t.src = g_config.assetsServer + '/p/search/2.3/list-min.js?t=' + g_config.timestamp;
    var s = d.getElementsByTagName('script')[0];
    s.parentNode.insertBefore(t, s);
})(document);
</script>
</head>
<body class="w950">
<div id="site-nav">
<div class="site-nav-bd">
<p class="login-info">亲，欢迎来淘宝！请<a href="http://{{home}}/member/login.jhtml" target="_top">登录</a> <a href="http://{{home}}/member/register.jhtml" target="_top">免费注册</a></p>
<ul class="quick-menu">
<li class="mytaobao"><a href="http://{{home}}/my_taobao.htm" target="_top">我的淘宝</a></li>
<li class="cart"><a href="http://{{home}}/my_cart.htm" target="_top">购物车</a></li>
<li class="favorite"><a href="http://{{home}}/my_collection.htm" target="_top">收藏夹</a></li>
<li class="seller-center"><a href="http://{{home}}/seller_admin.htm" target="_top">卖家中心</a></li>
<li class="service"><a href="http://{{home}}/service.htm" target="_top">联系客服</a></li>
<li class="sitemap"><a href="http://{{home}}/sitemap.php" target="_top">网站导航</a></li>
</ul>
</div>
</div>
<div id="header">
<div class="logo"><a href="http://{{home}}/" title="淘宝网"><img src="http://{{assets}}/tps/i1/logo-search.png" alt="淘宝网" width="142" height="58" /></a></div>
<div class="search-box">
<form name="search" action="http://{{search}}/search" method="get" id="J_TSearchForm">
<ul class="search-tab">
<li class="selected"><a href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp">宝贝</a></li>
<li><a href="http://{{search}}/search?q={{keywordUrl}}&amp;app=shopsearch">店铺</a></li>
</ul>
<div class="search-field">
<input type="text" name="q" id="q" class="search-combobox-input" value="{{keyword}}" autocomplete="off" accesskey="s" />
<input type="hidden" name="tab" value="coefp" />
<input type="hidden" name="style" value="list" />
<button type="submit" class="btn-search">搜 索</button>
</div>
</form>
<p class="hot-query">热门搜索：<a href="http://{{search}}/search?q=%C1%AC%D2%C2%C8%B9">连衣裙</a> <a href="http://{{search}}/search?q=T%D0%F4">T恤</a> <a href="http://{{search}}/search?q=%C5%A3%D7%D0%BF%E3">牛仔裤</a> <a href="http://{{search}}/search?q=%CA%D6%BB%FA">手机</a> <a href="http://{{search}}/search?q=%C3%E6%C4%A4">面膜</a> <a href="http://{{search}}/search?q=%B2%E8%D2%B6">茶叶</a></p>
</div>
</div>
<div id="main">
<div class="crumb">
<a href="http://{{search}}/search?tab=coefp">所有分类</a> &gt; <a href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp">{{categoryName}}</a> &gt; <strong>“{{keyword}}”</strong>
<span class="result-info">共找到 <em>{{total}}</em> 件宝贝</span>
</div>
<div id="filter">
<dl class="cat-filter">
<dt>相关分类：</dt>
<dd>
{{categoryNav}}</dd>
</dl>
<dl class="price-filter">
<dt>价格：</dt>
<dd><input type="text" class="price-start" name="start_price" value="" /> - <input type="text" class="price-end" name="end_price" value="" /> <button class="btn-price">确定</button></dd>
</dl>
<dl class="loc-filter">
<dt>所在地：</dt>
<dd><a href="#">浙江</a> <a href="#">广东</a> <a href="#">上海</a> <a href="#">北京</a> <a href="#">江苏</a> <a href="#">福建</a> <a href="#">山东</a> <a href="#">四川</a> <a href="#">更多&gt;&gt;</a></dd>
</dl>
<dl class="service-filter">
<dt>服务：</dt>
<dd><label><input type="checkbox" name="user_type" value="1" /> 商城</label> <label><input type="checkbox" name="baoyou" value="1" /> 包邮</label> <label><input type="checkbox" name="tuihuo" value="1" /> 7天退换</label> <label><input type="checkbox" name="xiaobao" value="1" /> 消费者保障</label> <label><input type="checkbox" name="cod" value="1" /> 货到付款</label></dd>
</dl>
</div>
<div class="sort-bar">
<a href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;style=list">默认排序</a>
<a href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;sort=renqi-desc&amp;style=list">人气</a>
<a class="selected" href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;sort=sale-desc&amp;style=list">销量</a>
<a href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;sort=credit-desc&amp;style=list">信用</a>
<a href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;sort=price-asc&amp;style=list">价格</a>
<span class="view-mode"><a href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;style=grid">大图</a> <a class="selected" href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;style=list">列表</a></span>
</div>
<div id="list-content">
<div class="list-head">
<span class="col title">宝贝</span><span class="col pic">图片</span><span class="col price">价格</span><span class="col dealing">最近成交</span><span class="col legend">信用/服务</span><span class="col seller">卖家</span>
</div>
<div class="list-view" id="J_ListView" data-shown="{{shown}}">
{{listings}}</div>
</div>
<div class="page-bottom">
<span class="page-prev">上一页</span>
<span class="page-cur">1</span>
<a href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;style=list&amp;s=44">2</a>
<a href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;style=list&amp;s=88">3</a>
<a href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;style=list&amp;s=132">4</a>
<span class="page-break">...</span>
<a class="page-next" href="http://{{search}}/search?q={{keywordUrl}}&amp;tab=coefp&amp;style=list&amp;s=44">下一页</a>
<span class="page-skip">到第<input type="text" value="2" size="3" />页 <button>确定</button></span>
</div>
</div>
<div id="footer">
<p class="links"><a href="http://{{home}}/about/">关于淘宝</a> | <a href="http://{{home}}/partner/">合作伙伴</a> | <a href="http://{{home}}/market/">营销中心</a> | <a href="http://{{home}}/help/">服务中心</a> | <a href="http://{{home}}/ask/">联系客服</a> | <a href="http://{{home}}/open/">开放平台</a> | <a href="http://{{home}}/jobs/">诚征英才</a> | <a href="http://{{home}}/contact/">联系我们</a> | <a href="http://{{home}}/sitemap.php">网站地图</a> | <a href="http://{{home}}/law/">法律声明</a></p>
<p class="copyright">版权所有 2003-2012 淘宝网</p>
</div>
<script type="text/javascript">
(function () {
    var list = document.getElementById('J_ListView');
    if (!list) return;
    var imgs = list.getElementsByTagName('img');
    function show() {
        var bottom = (document.documentElement.scrollTop || document.body.scrollTop) +
                     (window.innerHeight || document.documentElement.clientHeight) + 300;
        for (var i = 0; i < imgs.length; i++) {
            var src = imgs[i].getAttribute('data-ks-lazyload');
            if (src && imgs[i].offsetTop < bottom) {
                imgs[i].src = src;
                imgs[i].removeAttribute('data-ks-lazyload');
            }
        }
    }
    window.onscroll = show;
    show();
})();
</script>
</body>
</html>
)";

// Two slots: the keyword, shown between full-width quotes, and the search host of the
// all-categories link.
constexpr std::array<std::string_view, kEmSlotCount> kEmptySlots = {"keyword", "search"};

// A fragment with no doctype, head or body, so it is meant to sit inside a page rather than be
// served alone. It holds no h3 class="summary", so a page carrying it yields no listing block; for
// a result without listings the oracle's Expect loop also runs zero times and returns an empty
// list, so the two sides agree.
constexpr std::string_view kEmptyResult = R"(
<div class="no-result">
<h4>抱歉，没有找到与“<em>{{keyword}}</em>”相关的宝贝。</h4>
<p>建议您：</p>
<ul>
<li>看看输入的文字是否有误</li>
<li>去掉不需要的字词，如“的”“什么”等</li>
<li>调整更确切的关键词，或到<a href="http://{{search}}/search?tab=coefp">所有分类</a>中查找</li>
</ul>
</div>
)";

// The 22 slot names of the item page. siteClass serves as the body class, as a CSS class selector
// and inside the logo's file name, so its text must be a bare token without spaces or quotes; site
// is shown in the greeting, the logo's title and alt, and the description.
constexpr std::array<std::string_view, kItSlotCount> kItemSlots = {
    "title",       "nid",     "home",     "search", "assets",  "shop",     "rate",  "categoryName",
    "categoryUrl", "price",   "shipping", "sales",  "reviews", "picture",  "props", "badges",
    "nick",        "shopUrl", "location", "credit", "site",    "siteClass"};

// Here picture is a bare address used twice as an img src (booth and thumbnail), unlike the
// listing template, where the picture slot sits as element text inside a link. title appears in
// <title>, in the booth image's alt and in the h3, so it must suit both attribute and element
// text. shop fills g_config.shopId while shopUrl is the link target; nid feeds the counter, rate,
// share, buy and cart addresses. props and badges take ready markup: li lines inside #attributes
// and the content of the service dd.
constexpr std::string_view kItemPage = R"(
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gbk" />
<title>{{title}}</title>
<meta name="keywords" content="{{categoryName}}" />
<meta name="description" content="欢迎前来{{site}}选购{{categoryName}}，想了解更多，请进入{{nick}}的店铺，更多商品任你选购" />
<link rel="shortcut icon" href="http://{{home}}/favicon.ico" type="image/x-icon" />
<link rel="stylesheet" href="http://{{assets}}/??p/global/1.0/global-min.css,p/detail/2.6/detail-min.css?t=20120315.css" />
<style type="text/css">
#detail{width:950px;margin:0 auto;zoom:1}
#detail .tb-property{float:right;width:500px}
#detail .tb-gallery{float:left;width:430px}
#detail .tb-price{font-size:24px;color:#f40;font-family:Arial;font-weight:bold}
#detail .tb-meta dt{float:left;width:70px;color:#999}
#detail .tb-meta dd{margin-left:75px}
#detail .tb-service a{margin-right:8px}
#attributes ul{zoom:1;overflow:hidden}
#attributes li{float:left;width:200px;height:22px;overflow:hidden}
.{{siteClass}} #header{border-bottom:2px solid #c40000}
</style>
<script type="text/javascript">
var g_config = {
    appId: 1,
    assetsServer: 'http://{{assets}}',
    itemId: '{{nid}}',
    shopId: '{{shop}}',
    pageType: 'item',
    valItemInfo: { defSelected: -1, skuMap: {} },
    delivery: { destination: '', areaId: 330100 },
    counterApi: 'http://{{home}}/counter/item?keys=ICVT_7_{{nid}},ICCP_1_{{nid}}',
    rateApi: 'http://{{rate}}/detail/list_detail_rate.htm?itemId={{nid}}',
    timestamp: 20120315
};
</script>
</head>
<body class="{{siteClass}}">
<div id="site-nav">
<div class="site-nav-bd">
<p class="login-info">亲，欢迎来{{site}}！请<a href="http://{{home}}/member/login.jhtml" target="_top">登录</a> <a href="http://{{home}}/member/register.jhtml" target="_top">免费注册</a></p>
<ul class="quick-menu">
<li><a href="http://{{home}}/my_taobao.htm" target="_top">我的淘宝</a></li>
<li><a href="http://{{home}}/my_cart.htm" target="_top">购物车</a></li>
<li><a href="http://{{home}}/my_collection.htm" target="_top">收藏夹</a></li>
<li><a href="http://{{home}}/seller_admin.htm" target="_top">卖家中心</a></li>
<li><a href="http://{{home}}/service.htm" target="_top">联系客服</a></li>
</ul>
</div>
</div>
<div id="header">
<div class="logo"><a href="http://{{home}}/" title="{{site}}"><img src="http://{{assets}}/tps/i1/logo-{{siteClass}}.png" alt="{{site}}" /></a></div>
<form class="search" action="http://{{search}}/search" method="get">
<input type="text" name="q" value="" /><input type="hidden" name="tab" value="coefp" /><button type="submit">搜 索</button>
</form>
</div>
<div id="detail">
<div class="crumb"><a href="http://{{home}}/">首页</a> &gt; <a href="{{categoryUrl}}">{{categoryName}}</a> &gt; <span>宝贝详情</span></div>
<div class="tb-gallery">
<div class="tb-booth"><img src="{{picture}}" alt="{{title}}" width="310" height="310" /></div>
<ul class="tb-thumb">
<li class="tb-selected"><img src="{{picture}}" alt="" width="40" height="40" /></li>
</ul>
<p class="tb-share"><a href="http://{{home}}/share/item.htm?id={{nid}}" target="_blank">分享</a> <a href="http://{{home}}/popup/add_collection.htm?id={{nid}}&amp;itemtype=1" target="_blank">收藏宝贝</a></p>
</div>
<div class="tb-property">
<h3 class="tb-item-title">{{title}}</h3>
<dl class="tb-meta">
<dt>价格</dt><dd><strong class="tb-price">{{price}}</strong> 元</dd>
<dt>运费</dt><dd>{{shipping}}</dd>
<dt>30天售出</dt><dd><em>{{sales}}</em> 件</dd>
<dt>宝贝评价</dt><dd><a href="http://{{rate}}/detail/list_detail_rate.htm?itemId={{nid}}" target="_blank">{{reviews}} 条评价</a></dd>
<dt>服务</dt><dd class="tb-service">{{badges}}</dd>
</dl>
<div class="tb-action">
<a class="tb-btn-buy" href="http://{{home}}/buy/confirm_order.htm?item_id={{nid}}" target="_blank">立刻购买</a>
<a class="tb-btn-basket" href="http://{{home}}/my_cart.htm?add={{nid}}" target="_blank">加入购物车</a>
</div>
<div class="tb-pay">支付方式：快捷支付 信用卡 网银 货到付款</div>
</div>
<div class="tb-shop">
<h4>掌柜档案</h4>
<p class="shop-name"><a href="{{shopUrl}}" target="_blank">{{nick}}</a></p>
<p>所在地区：{{location}}</p>
<p>信用评价：{{credit}}</p>
<p><a href="{{shopUrl}}" target="_blank">进入店铺</a></p>
</div>
<div id="attributes">
<h4>宝贝详情</h4>
<ul>
{{props}}</ul>
</div>
<div id="description">
<p>本店所有宝贝均为实物拍摄，颜色以实物为准。因显示器不同，图片可能存在少许色差，介意者慎拍。</p>
<p>下单后48小时内发货，默认快递，偏远地区请联系客服确认运费。收到宝贝后请当面验货，如有问题请及时与我们联系，我们会第一时间为您处理。</p>
<p>本店支持七天无理由退换货（不影响二次销售），退换货运费由买家承担；质量问题由本店承担来回运费。</p>
<p>亲，如果您对宝贝满意，请给我们五星好评，您的满意是我们最大的动力！</p>
</div>
</div>
<div id="footer">
<p class="links"><a href="http://{{home}}/about/">关于淘宝</a> | <a href="http://{{home}}/partner/">合作伙伴</a> | <a href="http://{{home}}/market/">营销中心</a> | <a href="http://{{home}}/help/">服务中心</a> | <a href="http://{{home}}/ask/">联系客服</a> | <a href="http://{{home}}/contact/">联系我们</a> | <a href="http://{{home}}/law/">法律声明</a></p>
<p class="copyright">版权所有 2003-2012 淘宝网</p>
</div>
</body>
</html>
)";

// Five slots: three hosts and two ready-made li lists, one for the category column and one for the
// hot-items column.
constexpr std::array<std::string_view, kHmSlotCount> kHomeSlots = {"home", "search", "assets",
                                                                   "categories", "hotItems"};

// Apart from the categories and hotItems slots, this page holds no h3 class="summary", no
// data-icon and no item.htm?id= link, so whether it yields any listing block or item link depends
// only on what those two slots bring.
constexpr std::string_view kHomePage = R"(
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gbk" />
<title>淘宝网 - 淘我喜欢</title>
<meta name="description" content="淘宝网 - 亚洲较大的网上交易平台，提供各类服饰、美容、家居、数码、话费/点卡充值… 数亿优质特价商品，同时提供担保交易(先收货后付款)等安全交易保障服务，并由商家提供退货承诺、破损补寄等消费者保障服务，让你安心享受网上购物乐趣！" />
<meta name="keywords" content="淘宝,掏宝,网上购物,C2C,在线交易,交易市场,网上交易,交易市场,网上买,网上卖,购物网站,团购,网上贸易,安全购物,电子商务,放心买,供应,买卖信息,网店,一口价,拍卖,网上开店,网络购物,打折,免费开店,网购,频道,店铺" />
<link rel="shortcut icon" href="http://{{home}}/favicon.ico" type="image/x-icon" />
<link rel="stylesheet" href="http://{{assets}}/??p/global/1.0/global-min.css,p/home/3.0/home-min.css?t=20120315.css" />
<style type="text/css">
#content{width:950px;margin:0 auto}
.cat-list{float:left;width:190px;border:1px solid #e5e5e5}
.cat-list li{height:26px;line-height:26px;padding-left:12px}
.hot-items{margin-left:200px}
.hot-items li{float:left;width:180px;height:60px;overflow:hidden;margin:0 6px 10px 0}
</style>
<script type="text/javascript">
var g_config = { appId: 0, assetsServer: 'http://{{assets}}', pageType: 'home', timestamp: 20120315 };
</script>
</head>
<body>
<div id="site-nav">
<p class="login-info">亲，欢迎来淘宝！请<a href="http://{{home}}/member/login.jhtml">登录</a> <a href="http://{{home}}/member/register.jhtml">免费注册</a></p>
</div>
<div id="header">
<div class="logo"><a href="http://{{home}}/" title="淘宝网">淘宝网</a></div>
<form class="search" action="http://{{search}}/search" method="get">
<ul class="search-tab"><li class="selected">宝贝</li><li>店铺</li></ul>
<input type="text" name="q" value="" autocomplete="off" /><input type="hidden" name="tab" value="coefp" /><input type="hidden" name="style" value="list" />
<button type="submit">搜 索</button>
</form>
<p class="hot-query">热门搜索：<a href="http://{{search}}/search?q=%C1%AC%D2%C2%C8%B9">连衣裙</a> <a href="http://{{search}}/search?q=%CA%D6%BB%FA">手机</a> <a href="http://{{search}}/search?q=%C3%E6%C4%A4">面膜</a></p>
</div>
<div id="content">
<div class="cat-list">
<h3>商品分类</h3>
<ul>
{{categories}}</ul>
</div>
<div class="hot-items">
<h3>热卖宝贝</h3>
<ul>
{{hotItems}}</ul>
</div>
<div class="notice">
<h3>淘宝公告</h3>
<ul>
<li><a href="http://{{home}}/notice/1.htm">关于规范商品发布的公告</a></li>
<li><a href="http://{{home}}/notice/2.htm">消费者保障服务升级说明</a></li>
<li><a href="http://{{home}}/notice/3.htm">谨防假冒客服诈骗</a></li>
<li><a href="http://{{home}}/notice/4.htm">春季新品上市，全场包邮</a></li>
</ul>
</div>
<div class="safe">
<h3>安全交易</h3>
<p>担保交易：先收货，后付款。消费者保障：七天退换，假一赔三，30天维修。</p>
</div>
</div>
<div id="footer">
<p class="links"><a href="http://{{home}}/about/">关于淘宝</a> | <a href="http://{{home}}/partner/">合作伙伴</a> | <a href="http://{{home}}/market/">营销中心</a> | <a href="http://{{home}}/help/">服务中心</a> | <a href="http://{{home}}/contact/">联系我们</a> | <a href="http://{{home}}/law/">法律声明</a></p>
<p class="copyright">版权所有 2003-2012 淘宝网</p>
</div>
</body>
</html>
)";

}  // namespace

// Each accessor keeps its template in a function-local static, built on the first call and shared
// by every later call; since C++11 that first construction is synchronized, so threads rendering
// at the same time all see one fully built template. The text and slot names handed to it are
// constexpr objects with static storage, so any view the template keeps of them stays valid for
// the whole run, and the conversion to GBK is paid once per template.
const PageTemplate& Listing() {
    // If this construction throws, t counts as not yet initialized and the next call tries again.
    static const PageTemplate t(kListing, kListingSlots);
    return t;
}
// The search page chrome, built on its first use in the same way as the listing template.
const PageTemplate& SearchPage() {
    static const PageTemplate t(kSearchPage, kSearchSlots);
    return t;
}
// The no-result fragment, built on its first use; its two names match the two slots its text uses.
const PageTemplate& EmptyResult() {
    static const PageTemplate t(kEmptyResult, kEmptySlots);
    return t;
}
// The item page template, built on its first use; all 22 names of kItemSlots occur in its text.
const PageTemplate& ItemPage() {
    static const PageTemplate t(kItemPage, kItemSlots);
    return t;
}
// The home page template, built on its first use; it is the last of the five shared templates.
const PageTemplate& HomePage() {
    static const PageTemplate t(kHomePage, kHomeSlots);
    return t;
}

}  // namespace kelvo::market::pages
