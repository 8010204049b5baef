// ResourceIds.h: the numbered resources of Kelvo, one named constant per id. Plain integers
// with no Qt in sight, so the core, kelvo-cli and the tests can use them too.
// Pictures live under resources/art/ and are listed, with their pixel sizes, in
// resources/manifest.txt.
#pragma once

namespace kelvo::res {

// --- Shared by several resource types (the main window's resources) --------------------------
// The main window's menu, keyboard shortcuts, title string "Kelvo", icon, and the popup menu's
// toolbar with its bitmap all carry number 128.
inline constexpr int IDR_MAINFRAME = 128;
// 129: the result document's menu and its description string.
inline constexpr int IDR_DOCTYPE = 129;

// --- Icons and cursors ----------------------------------------------------------------------
inline constexpr int IDI_APP = IDR_MAINFRAME;  // application icon: 16, 32, 48 and 256 pixels
inline constexpr int IDC_POINTING_HAND = 192;  // header-bar link cursor, 32x32, hot spot (5, 0)

// --- Frame caption: title bar, borders and caption buttons the window paints itself ----------
inline constexpr int IDB_CAPTION_BACKGROUND = 136;      // 740x26, stretched over the title bar
inline constexpr int IDB_CAPTION_SIDE_BORDER = 140;     // 4x500, stretched over both side borders
inline constexpr int IDB_CAPTION_BOTTOM_BORDER = 137;   // 740x4
inline constexpr int IDB_CAPTION_CLOSE = 139;           // 16x16
inline constexpr int IDB_CAPTION_CLOSE_HOVER = 138;     // 16x16
inline constexpr int IDB_CAPTION_MAXIMIZE = 142;        // 16x16
inline constexpr int IDB_CAPTION_MAXIMIZE_HOVER = 141;  // 16x16
inline constexpr int IDB_CAPTION_RESTORE = 146;         // 16x16
inline constexpr int IDB_CAPTION_RESTORE_HOVER = 145;   // 16x16
inline constexpr int IDB_CAPTION_MINIMIZE = 144;        // 16x16
inline constexpr int IDB_CAPTION_MINIMIZE_HOVER = 143;  // 16x16
inline constexpr int IDB_CAPTION_SETTINGS = 183;        // 16x16, gear
inline constexpr int IDB_CAPTION_SETTINGS_HOVER = 184;  // 14x14, copied into the 16x16 button
inline constexpr int IDB_CAPTION_HELP = 182;            // 16x16, question mark
inline constexpr int IDB_CAPTION_HELP_HOVER = 185;      // 14x14, copied into the 16x16 button

// --- Result tabs and the floating drop window ------------------------------------------------
inline constexpr int IDB_TAB_CLOSE = 147;   // 16x16, white cross on red
inline constexpr int IDB_FLOAT_CART = 154;  // 64x64, shopping cart with a green plus
inline constexpr int IDD_FLOAT = 151;       // the floating window's dialog

// --- Header bar ------------------------------------------------------------------------------
inline constexpr int IDB_HEADER_LOGO = 169;   // 160x64, cart and the word "Kelvo"; link
inline constexpr int IDB_STEP_BUY = 188;      // 86x25, 购买商品 with an arrow
inline constexpr int IDB_STEP_CONFIRM = 189;  // 86x25, 确认收货 with an arrow
inline constexpr int IDB_STEP_ORDER = 190;    // 86x25, 提交订单 with an arrow; link
inline constexpr int IDB_STEP_PAYOUT = 191;   // 86x25, 申请提现 with an arrow; link
inline constexpr int IDB_STEP_CASH = 187;     // 86x25, 现金到账 with a two-way arrow

// --- Toolbars: the sort toolbar and the result list's popup menu -----------------------------
// Toolbar 130 and its own bitmap 130 (64x16: four 16x16 images, RGB(192,192,192) transparent).
inline constexpr int IDR_SORT_TOOLBAR = 130;
inline constexpr int kSortToolbarCommands[] = {32771, 32774, 32775, 32776};
// The true-colour images that replace them: 216x24, nine 24x24 images, the first pixel in memory
// (bottom-left of the bottom-up bitmap), RGB(236,233,216), is the transparent colour.
inline constexpr int IDB_TOOLBAR_NORMAL = 155;
inline constexpr int IDB_TOOLBAR_HOT = 156;
inline constexpr int IDB_TOOLBAR_DISABLED = 157;
inline constexpr int kToolbarButtonWidth = 24;
// Toolbar 128 and bitmap 128 of the result list's popup menu: 128x16, eight 16x16 images in this
// command order (new, open, save, cut, copy, paste, print, about), RGB(192,192,192) transparent.
inline constexpr int IDB_MENU_TOOLBAR = IDR_MAINFRAME;
inline constexpr int kMenuToolbarCommands[] = {57600, 57601, 57603, 57635,
                                               57634, 57637, 57607, 57664};

// --- Result list pictures: white, combined with the row colour by bitwise AND ----------------
// Rating pictures, named by their gold and gray stars; each star is 15 pixels wide.
inline constexpr int IDB_STARS_0_1 = 180;  // 16x16, rating 0 to 10
inline constexpr int IDB_STARS_1_0 = 174;  // 15x16, 11 to 20
inline constexpr int IDB_STARS_1_1 = 173;  // 30x16, 21 to 30
inline constexpr int IDB_STARS_2_0 = 176;  // 30x16, 31 to 40
inline constexpr int IDB_STARS_2_1 = 175;  // 45x16, 41 to 50
inline constexpr int IDB_STARS_3_0 = 160;  // 45x16, 51 to 60
inline constexpr int IDB_STARS_3_1 = 177;  // 60x16, 61 to 70
inline constexpr int IDB_STARS_4_0 = 179;  // 60x16, 71 to 80
inline constexpr int IDB_STARS_4_1 = 178;  // 75x16, 81 to 90
inline constexpr int IDB_STARS_5_0 = 172;  // 75x16, above 90
// Buyer-protection badges, in the order the list looks for 消 七 赔 修 正 检 商.
inline constexpr int IDB_BADGE_PROTECTION = 165;    // 15x17, consumer protection
inline constexpr int IDB_BADGE_SEVEN_DAY = 164;     // 15x17, seven-day return ("7")
inline constexpr int IDB_BADGE_COMPENSATION = 163;  // 15x18, compensation
inline constexpr int IDB_BADGE_REPAIR = 166;        // 15x17, repair (spanner)
inline constexpr int IDB_BADGE_GENUINE = 161;       // 15x17, genuine goods ("正")
inline constexpr int IDB_BADGE_INSPECTED = 162;     // 24x24, inspected ("检")
inline constexpr int IDB_BADGE_MALL = 186;          // 18x18, mall seller ("商")
// Seller markers.
inline constexpr int IDB_SELLER_ONLINE = 167;   // 20x21, blue
inline constexpr int IDB_SELLER_OFFLINE = 168;  // 20x22, gray

// --- Other numbered resources ----------------------------------------------------------------
inline constexpr int IDD_ABOUTBOX = 100;    // about box
inline constexpr int IDR_TRAY_MENU = 150;   // menu 150; also the tray icon's id
inline constexpr int IDR_RULES_DATA = 171;  // built-in copy of kelvo.dat, kept as raw data

}  // namespace kelvo::res
