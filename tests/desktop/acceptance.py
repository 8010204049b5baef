#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Kelvo's acceptance suite: the real `kelvo` driven as a user drives it. It runs under Xvfb with a
# window manager (openbox) inside a private D-Bus session with the accessibility bus; every key and
# click goes through the X server's XTEST extension (xdotool, and xclip for pasting Chinese text),
# and what the window shows is read back through the accessibility tree (AT-SPI, the interface
# screen readers use), or from the screen's pixels where a colour or a window's frame matters.
#
#   acceptance.py --kelvo KELVO --market KELVO-MARKET --texts TEXTS.TXT [ROAD...]
#
# Each road is one thing a user does, with what the window must show afterwards. The roads share
# one window where they follow each other as a user's session would; a road that needs another
# marketplace starts its own. Needs the system Python's pyatspi (python3-pyatspi), at-spi2-core,
# dbus, xvfb, openbox, xdotool, xclip and x11-apps; without them the suite is skipped (77), except
# under CI, where that is a failure.
import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse
import urllib.request

TOOLS = ["Xvfb", "openbox", "xdotool", "xclip", "xwd", "dbus-run-session"]
ATSPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
WAIT = 30.0  # seconds any condition may take before a road fails


class RoadFailed(Exception):
    pass


def wait_until(what, condition, timeout=WAIT):
    """Polls `condition` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # the tree changes under our feet while the window works
            last_error = error
        if time.monotonic() > deadline:
            raise RoadFailed("timed out waiting for %s%s" % (
                what, " (last error: %r)" % last_error if last_error else ""))
        time.sleep(0.05)


def expect(condition, message):
    if not condition:
        raise RoadFailed(message)


# --- The program's own texts, from the one table where they are written ---------------------------

def read_texts(path):
    texts = {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            match = re.match(r"^(k\w+)\s+(.*)$", line.rstrip("\n"))
            if match:
                value = match.group(2)
                value = value.replace("\\s", " ").replace("\\r", "\r").replace("\\n", "\n")
                texts[match.group(1)] = value
    return texts


# --- The session: X server, window manager, accessibility bus --------------------------------------

class Session:
    def __init__(self, work):
        self.work = work
        self.processes = []
        read_end, write_end = os.pipe()
        self.xvfb = self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                "1600x1000x24", "-nolisten", "tcp"], pass_fds=[write_end])
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            number = reader.readline().strip()
        if not number:
            raise RoadFailed("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number.decode()
        self.spawn(["openbox", "--sm-disable"])
        wait_until("the window manager", lambda: subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
            text=True).stdout.find("window id") >= 0)
        self.spawn([ATSPI_LAUNCHER, "--launch-immediately"])
        wait_until("the accessibility bus", lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True).returncode == 0)

    def spawn(self, argv, **options):
        log = open(os.path.join(self.work, os.path.basename(argv[0]) + ".log"), "ab")
        process = subprocess.Popen(argv, stdout=log, stderr=log, **options)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()


# --- X11 input and pixels ----------------------------------------------------------------------------

def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def key(*keys):
    xdotool("key", "--clearmodifiers", *keys)


def type_text(text):
    xdotool("type", "--delay", "20", text)


def move(x, y):
    # `mousemove --sync` waits for the pointer to move, so it is never asked to stay put.
    where = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True,
                           text=True, check=True).stdout
    if "X=%d\nY=%d\n" % (x, y) not in where:
        xdotool("mousemove", "--sync", str(x), str(y))


def click(x, y, button=1):
    move(x, y)
    xdotool("click", str(button))


def paste(text):
    """Puts `text` on the clipboard (xclip keeps serving it) and presses Ctrl+V."""
    clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-loops", "1"],
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    clip.stdin.write(text.encode("utf-8"))
    clip.stdin.close()
    key("ctrl+v")
    try:
        clip.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        clip.kill()
        raise RoadFailed("the clipboard text was never asked for")


class Screenshot:
    """A window's pixels (xwd's ZPixmap, 32 bits per pixel): the root window's, or one window's
    own (a tool-tip window's pixels are not part of what Xvfb gives for the root window)."""

    def __init__(self, window=None):
        where = ["-id", window] if window else ["-root"]
        data = subprocess.run(["xwd", *where, "-silent"], check=True,
                              capture_output=True).stdout
        header = struct.unpack(">25I", data[:100])
        header_size, width, height = header[0], header[4], header[5]
        bytes_per_line, ncolors = header[12], header[19]
        byte_order = header[7]
        expect(bytes_per_line == width * 4, "unexpected screen format")
        self.width, self.height = width, height
        self.pixels = data[header_size + ncolors * 12:]
        self.stride = bytes_per_line
        self.little = byte_order == 0

    def pixel(self, x, y):
        offset = y * self.stride + x * 4
        b0, b1, b2, b3 = self.pixels[offset:offset + 4]
        return (b2, b1, b0) if self.little else (b1, b2, b3)


def unmanaged_windows():
    """The mapped windows the window manager leaves alone (tool tips, pop-up menus), which the
    accessibility tree does not list: (id, x, y, width, height, is a tool tip)."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                          check=True).stdout
    found = []
    for window in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M):
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "IsViewable" not in info or not re.search(r"Override Redirect State:\s+yes", info):
            continue
        kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"],
                              capture_output=True, text=True).stdout
        numbers = [int(re.search(label + r":\s+(-?\d+)", info).group(1)) for label in (
            "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
        if numbers[2] > 1 and numbers[3] > 1:  # not the window manager's own 1x1 helpers
            found.append((window, *numbers, "_NET_WM_WINDOW_TYPE_TOOLTIP" in kind))
    return found


def tip_windows():
    return [w[:5] for w in unmanaged_windows() if w[5]]


def menu_windows():
    return [w[:5] for w in unmanaged_windows() if not w[5]]


# --- Reading the window through the accessibility tree -----------------------------------------------

pyatspi = None


def walk(node, descend_tables=False):
    """Every node below `node` (depth first), entering tables only when asked."""
    stack = [node]
    while stack:
        current = stack.pop()
        yield current
        role = current.getRole()
        if not descend_tables and role in (pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE,
                                           pyatspi.ROLE_TREE_TABLE):
            continue
        for index in reversed(range(current.childCount)):
            child = current.getChildAtIndex(index)
            if child is not None:
                stack.append(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def centre(node):
    x, y, w, h = extents(node)
    return x + w // 2, y + h // 2


class Kelvo:
    """One running `kelvo` and its window, read through the accessibility tree."""

    def __init__(self, session, binary, env, args=()):
        self.env = env
        self.binary = binary
        log = open(os.path.join(session.work, "kelvo-%d.log" % len(session.processes)), "ab")
        self.process = subprocess.Popen([binary, *args], env=env, stdout=log, stderr=log)
        session.processes.append(self.process)
        self.app = wait_until("kelvo in the accessibility tree", self.find_app)
        self.frame = wait_until("the main frame", lambda: next(
            (c for c in self.children(self.app) if c.getRole() == pyatspi.ROLE_FRAME
             and showing(c)), None))
        self.bar = wait_until("the address bar", lambda: self.first(pyatspi.ROLE_COMBO_BOX))
        self.tabs = self.first(pyatspi.ROLE_PAGE_TAB_LIST)
        self.status = next(c for c in self.children(self.first(pyatspi.ROLE_STATUS_BAR))
                           if c.getRole() == pyatspi.ROLE_LABEL)
        self.activate()

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.process.pid:
                # Always ask the program: Kelvo does not announce every change of a cell's text
                # or a window's state, so a cached answer can be stale.
                app.setCacheMask(pyatspi.cache.NONE)
                return app
        if self.process.poll() is not None:
            raise RoadFailed("kelvo ended with %s" % self.process.returncode)
        return None

    @staticmethod
    def children(node):
        found = (node.getChildAtIndex(i) for i in range(node.childCount))
        return [child for child in found if child is not None]  # None: gone meanwhile

    def first(self, role, root=None):
        for node in walk(root or self.frame):
            if node.getRole() == role:
                return node
        return None

    def activate(self):
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                 str(self.process.pid), "--name", "^Kelvo$"],
                                capture_output=True, text=True, check=True).stdout.split()
        xdotool("windowactivate", "--sync", window[0])
        wait_until("the frame to be active", lambda: self.frame.getState().contains(
            pyatspi.STATE_ACTIVE))

    # What the window shows.
    def address(self):
        return self.bar.name

    def status_text(self):
        return self.status.name

    def tab_names(self):
        return [c.name for c in self.children(self.tabs) if c.getRole() == pyatspi.ROLE_PAGE_TAB]

    def current_tab(self):
        return self.tabs.name

    def lists(self):
        return [n for n in walk(self.frame) if n.getRole() == pyatspi.ROLE_TREE]

    def shown_list(self):
        shown = [n for n in self.lists() if showing(n)]
        expect(len(shown) == 1, "one result list should be showing, not %d" % len(shown))
        return shown[0]

    def column(self, caption):
        """The shown list's table interface and the column headed `caption`."""
        table = self.shown_list().queryTable()
        for column in range(table.nColumns):
            header = table.getColumnHeader(column)
            if header is not None and header.name == caption:
                return table, column
        raise RoadFailed("no column %r" % caption)

    def headers(self):
        """The shown list's column headers. An empty list has no cells for the table interface
        to speak of, and then its children are its headers."""
        shown = self.shown_list()
        table = shown.queryTable()
        if table.nRows == 0:
            return [n for n in self.children(shown)
                    if n.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER]
        return [table.getColumnHeader(column) for column in range(table.nColumns)]

    def header(self, caption):
        for node in self.headers():
            if node is not None and node.name == caption:
                return node
        raise RoadFailed("no header %r" % caption)

    def cell(self, row, caption):
        table, column = self.column(caption)
        return table.getAccessibleAt(row, column)

    def cells(self, caption, rows):
        """The texts of one column's first `rows` cells."""
        table, column = self.column(caption)
        return [table.getAccessibleAt(row, column).name for row in range(min(rows, table.nRows))]

    def row_count(self):
        return self.shown_list().queryTable().nRows

    def dialog(self, title=None):
        """The dialog on screen (with that title), or None."""
        return next((n for n in self.children(self.app)
                     if n.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER)
                     and showing(n) and title in (None, n.name)), None)

    def focus_in_list(self):
        return focused(self.shown_list())

    def focus_in_bar(self):
        return focused(self.bar) or any(focused(n) for n in walk(self.bar))


T = {}  # the program's texts by name


def numbers(kelvo, caption, rows=12):
    """The first rows' leading amounts in a column: "￥137.00\r\n运费:20.00" gives 137.0; a cell
    without one (a row without a paid price) is left out."""
    values = []
    for text in kelvo.cells(caption, rows):
        match = re.search(r"(\d+(?:\.\d+)?)", text)
        if match:
            values.append(float(match.group(1)))
    return values


def ordered(values, ascending):
    pairs = list(zip(values, values[1:]))
    return all(a <= b for a, b in pairs) if ascending else all(a >= b for a, b in pairs)


# --- The roads -----------------------------------------------------------------------------------------

def road_start(ctx):
    """Start-up: the hint in the bar, 就绪, no tab yet (its row already there), focus in the list."""
    k = ctx.main
    expect(k.address() == T["kAddressHint"], "the bar should show the hint: %r" % k.address())
    expect(k.status_text() == T["kReadyText"], "status: %r" % k.status_text())
    expect(k.tab_names() == [], "tabs at start: %r" % k.tab_names())
    wait_until("the focus in the empty list", k.focus_in_list)
    # The tab row has its height before the first tab, and the bar starts 50 px into its row.
    _, tab_y, _, tab_h = extents(k.tabs)
    expect(tab_h == 24, "the tab row is %d px high" % tab_h)
    row = k.bar.parent
    expect(extents(k.bar)[0] - extents(row)[0] == 50,
           "the address bar starts %d px into its row" % (extents(k.bar)[0] - extents(row)[0]))
    ctx.list_top = extents(k.shown_list())[1]
    # The columns fill the list; the title keeps its width and 到手价 takes its 80 px from 推荐
    # and 价格&运费 (110 px each).
    widths = {caption: extents(k.header(caption))[2] for caption in (
        T["kColumnRecommend"], T["kColumnPrice"], T["kColumnPaid"], T["kColumnTitle"])}
    shown = 0
    for header in k.headers():
        try:
            shown += extents(header)[2]
        except NotImplementedError:  # a zero-width data column has no extents
            pass
    expect(widths == {T["kColumnRecommend"]: 110, T["kColumnPrice"]: 110, T["kColumnPaid"]: 80,
                      T["kColumnTitle"]: shown - 860}, "column widths %r of %d" % (widths, shown))


def road_names(ctx):
    """Every button on screen and the floating cart have a name a screen reader can say."""
    k = ctx.main
    buttons = [n for n in walk(k.frame) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and
               showing(n)]
    expect(buttons, "no buttons found")
    unnamed = [extents(n) for n in buttons if not n.name]
    expect(not unnamed, "buttons without a name at %r" % unnamed)
    caption = {T[name] for name in ("kCaptionWindowMenu", "kCaptionHelp", "kCaptionSettings",
                                    "kCaptionMinimize", "kCaptionMaximize", "kCaptionClose")}
    missing = caption - {n.name for n in buttons}
    expect(not missing, "caption buttons a screen reader cannot find: %r" % sorted(missing))
    cart = [c for c in k.children(k.app) if c is not k.frame and showing(c)]
    expect(cart and all(c.name for c in cart), "the cart has no name: %r" % [
        (c.getRoleName(), c.name) for c in cart])


def road_hint(ctx):
    """Clicking into the bar clears the hint; the bar's keys are its own (Ctrl+N opens nothing);
    an emptied bar gets the hint back when the focus leaves it."""
    k = ctx.main
    click(*centre(k.bar))
    wait_until("the focus in the bar", k.focus_in_bar)
    wait_until("the hint to go", lambda: k.address() == "")
    type_text("zz")
    wait_until("typed text", lambda: k.address() == "zz")
    lists = len(k.lists())
    key("ctrl+n")
    key("ctrl+o")  # from the list it would open a file dialog
    # Keys arrive in order: once the next letter is in the bar, the two before it were handled.
    type_text("q")
    wait_until("the letter after them", lambda: k.address() == "zzq")
    expect(len(k.lists()) == lists, "Ctrl+N in the bar opened a result window")
    expect(k.dialog() is None, "Ctrl+O in the bar opened a dialog")
    key("ctrl+a", "BackSpace")
    wait_until("an empty bar", lambda: k.address() == "")
    x, y, w, h = extents(k.shown_list())
    click(x + w // 2, y + h // 2)
    wait_until("the hint back", lambda: k.address() == T["kAddressHint"])
    wait_until("the focus in the list", k.focus_in_list)


def road_type_keyword(ctx):
    """Ctrl+L, type a keyword, Return: a tab, the rows, the status line, the focus in the list."""
    k = ctx.main
    key("ctrl+l")
    wait_until("the focus in the bar", k.focus_in_bar)
    type_text("OL")
    key("Return")
    wait_until("rows for OL", lambda: k.status_text().startswith("OL   "))
    expect(re.fullmatch(r"OL   商品\d+件", k.status_text()), "status: %r" % k.status_text())
    expect(k.tab_names() == ["OL"], "tabs: %r" % k.tab_names())
    expect(k.row_count() > 0, "no rows")
    wait_until("the focus in the result list", k.focus_in_list)
    expect(extents(k.shown_list())[1] == ctx.list_top, "the list moved when the first tab opened")


def road_reader(ctx):
    """A screen reader reads the result list as the window shows it: the shown columns in the
    shown order, the stars, badges and online marker in words, two-line cells as one line, and
    nowhere a line break or a picture's address."""
    k = ctx.main
    wait_until("rows", lambda: k.row_count() > 0)
    table = k.shown_list().queryTable()
    captions = [table.getColumnHeader(c).name for c in range(table.nColumns)]
    expected = [T[n] for n in ("kColumnRecommend", "kColumnPrice", "kColumnPaid", "kColumnRebate",
                               "kColumnTitle", "kColumnSeller", "kColumnSales",
                               "kColumnProtection")]
    expect(captions == expected, "columns %r" % captions)
    badges = {T[n] for n in ("kMallName", "kBadgeConsumer", "kBadgeSevenDays", "kBadgeRepair",
                             "kBadgeGenuine", "kBadgeFakeRefund", "kBadgeInspection")}
    stars = re.escape(T["kStarsFormat"]).replace("%s", r"(?:[1-5](?:\.5)?|0\.5)")
    for row in range(min(table.nRows, 12)):
        cells = dict(zip(captions, (table.getAccessibleAt(row, c).name
                                    for c in range(table.nColumns))))
        expect(cells[T["kColumnRecommend"]] == "" or re.fullmatch(stars, cells[T["kColumnRecommend"]]),
               "stars of row %d: %r" % (row, cells[T["kColumnRecommend"]]))
        expect(set(cells[T["kColumnProtection"]].split()) <= badges,
               "badges of row %d: %r" % (row, cells[T["kColumnProtection"]]))
        expect(re.search(" (%s|%s)$" % (T["kSellerOnline"], T["kSellerOffline"]),
                         cells[T["kColumnSeller"]]), "seller of row %d: %r" % (
                             row, cells[T["kColumnSeller"]]))
        expect(re.fullmatch(r"￥\d+\.\d\d( 运费:\d+\.\d\d)?|\d+\.\d\d|",
                            cells[T["kColumnPrice"]]), "price of row %d: %r" % (
                                row, cells[T["kColumnPrice"]]))
    spoken = [n.name for n in walk(k.frame, descend_tables=True)]
    bad = [text for text in spoken if "\r" in text or "\n" in text or
           re.search(r"https?://\S+\.(jpg|png|gif)", text)]
    expect(not bad, "texts with line breaks or picture addresses: %r" % bad[:5])


def page_item(ctx):
    """The item id of the first row, read from the keyword's search page on the marketplace
    itself (the list shows no item ids): the last item link before the row's title."""
    title = ctx.main.cells(T["kColumnTitle"], 1)[0]
    url = "http://%s/search?q=%s" % (ctx.market_settings["KELVO_SEARCH_HOST"],
                                     urllib.parse.quote(ctx.keyword.encode("gbk")))
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))  # loopback only
    page = opener.open(url, timeout=WAIT).read().decode("gbk", "replace")
    at = page.find(title)
    expect(at >= 0, "the first row's title %r is not on %s" % (title, url))
    found = re.findall(r"item\.htm\?id=(\d{8,12})", page[:at])
    expect(found, "no item link before the title on %s" % url)
    return found[-1]


def road_paste_link(ctx):
    """Paste an item link (Ctrl+V) and press keypad Enter: the item's title becomes the search."""
    k = ctx.main
    key("ctrl+l")
    wait_until("the focus in the bar", k.focus_in_bar)
    item_id = page_item(ctx)  # an item the first search showed
    expect(re.fullmatch(r"\d{8,12}", item_id), "item id: %r" % item_id)
    link = "http://%s/item.htm?id=%s" % (ctx.market_settings["KELVO_ITEM_HOST"], item_id)
    paste(link)
    wait_until("the pasted link", lambda: k.address() == link)
    key("KP_Enter")
    wait_until("a second tab", lambda: len(k.tab_names()) == 2)
    wait_until("its rows", lambda: re.search(r"商品\d+件$", k.status_text()))
    wait_until("the focus in the result list", k.focus_in_list)


def road_sort(ctx):
    """A click on the 到手价 header sorts by the paid price and a second click turns the order
    round; 价格排序 in the row menu (Menu key, arrows, Enter) sorts by price, lowest first."""
    k = ctx.main
    paid = T["kColumnPaid"]
    before = numbers(k, paid)
    click(*centre(k.header(paid)))
    first = wait_until("a paid-price order", lambda: (lambda p: p if p != before and (
        ordered(p, True) or ordered(p, False)) else None)(numbers(k, paid)))
    ascending = ordered(first, True)
    x, y = centre(k.header(paid))
    click(x + 20, y)  # far enough from the first click not to make a double-click
    wait_until("the other paid-price order", lambda: numbers(k, paid) != first and
               ordered(numbers(k, paid), not ascending))
    expect(not ordered(numbers(k, T["kColumnPrice"]), True), "already in price order")
    # A click on the first row chooses the row whose menu the Menu key opens.
    click(*centre(k.cell(0, T["kColumnPrice"])))
    wait_until("the focus in the result list", k.focus_in_list)
    key("Menu")
    wait_until("the row menu", menu_windows)
    # The row menu: the row's action, 价格走势, 降价提醒, then 智能排序, 价格排序, …
    key("Down", "Down", "Down", "Down", "Down", "Return")
    wait_until("the row menu to close", lambda: menu_windows() == [])
    wait_until("the menu's price order", lambda: ordered(numbers(k, T["kColumnPrice"]), True))


def road_price_chart(ctx):
    """A right-click on a row and 价格走势 in its menu open the item's price chart: a window
    titled with the item's title, saying that the history holds one day (today's search);
    Escape closes it."""
    k = ctx.main
    if k.row_count() == 0:  # on its own: a search first
        key("ctrl+l")
        wait_until("the focus in the bar", k.focus_in_bar)
        type_text("OL")
        key("Return")
        wait_until("rows for OL", lambda: k.row_count() > 0)
    title = k.cells(T["kColumnTitle"], 1)[0]
    click(*centre(k.cell(0, T["kColumnTitle"])), button=3)
    wait_until("the row menu", menu_windows)
    # The row menu: the row's action, then 价格走势.
    key("Down", "Down", "Return")
    wait_until("the row menu to close", lambda: menu_windows() == [])
    chart = wait_until("the chart titled %r" % title, lambda: k.dialog(title))
    labels = [n.name for n in walk(chart) if n.getRole() == pyatspi.ROLE_LABEL]
    one_day = re.escape(T["kChartOneDayFormat"]).replace("%1", r"\d{4}-\d{2}-\d{2}")
    expect(any(re.fullmatch(one_day, text) for text in labels), "labels: %r" % labels)
    if os.environ.get("KELVO_ACCEPTANCE_GRABS"):
        subprocess.run(["import", "-window", "root", os.path.join(
            os.environ["KELVO_ACCEPTANCE_GRABS"], "chart-window.png")], check=False)
    key("Escape")
    wait_until("the chart to close", lambda: k.dialog(title) is None)


def road_filter(ctx):
    """Ctrl+F opens the filter bar under the tabs; typed text narrows the rows at each key and
    the status line counts them; a click on 在线 keeps the online sellers' rows; Esc clears the
    filter and hides the bar."""
    k = ctx.main
    key("ctrl+l")
    wait_until("the focus in the bar", k.focus_in_bar)
    paste(ctx.keyword)
    wait_until("the pasted keyword", lambda: k.address() == ctx.keyword)
    key("Return")
    counted = re.escape(ctx.keyword) + r"   商品(\d+)件"
    total = int(wait_until("rows for the keyword", lambda: re.fullmatch(
        counted, k.status_text())).group(1))
    wait_until("the focus in the result list", k.focus_in_list)
    expect(k.row_count() == total, "%d rows for %d" % (k.row_count(), total))

    def field():
        return next((n for n in walk(k.frame) if n.getRole() == pyatspi.ROLE_TEXT and
                     n.name == T["kFilterTextName"] and showing(n)), None)

    key("ctrl+f")
    text = wait_until("the filter bar's text field", field)
    wait_until("the focus in the text field", lambda: focused(text))
    expect(extents(text)[1] > extents(k.tabs)[1], "the filter bar lies under the tab bar")
    type_text("xl")
    shown = int(wait_until("the status line to count the shown rows", lambda: re.fullmatch(
        counted + r"，显示(\d+)件", k.status_text())).group(2))
    expect(0 < shown < total, "xl shows %d of %d rows" % (shown, total))
    expect(k.row_count() == shown, "%d rows listed, %d counted" % (k.row_count(), shown))
    titles = k.cells(T["kColumnTitle"], shown)
    sellers = k.cells(T["kColumnSeller"], shown)
    expect(all("xl" in (t + s).lower() for t, s in zip(titles, sellers)),
           "rows without xl: %r" % titles)

    online = next(n for n in walk(k.frame) if n.getRole() == pyatspi.ROLE_CHECK_BOX and
                  n.name == T["kSellerOnline"] and showing(n))  # each window has its own bar
    click(*centre(online))
    both = int(wait_until("the online rows", lambda: (lambda m: m and int(m.group(2)) < shown and m)(
        re.fullmatch(counted + r"，显示(\d+)件", k.status_text()))).group(2))
    expect(k.row_count() == both, "%d rows listed, %d counted" % (k.row_count(), both))
    expect(all(s.endswith(" " + T["kSellerOnline"]) for s in k.cells(T["kColumnSeller"], both)),
           "a row of a seller offline")

    click(*centre(text))
    wait_until("the focus back in the text field", lambda: focused(text))
    key("Escape")
    wait_until("every row again", lambda: re.fullmatch(counted, k.status_text()))
    expect(k.row_count() == total, "%d rows after Esc, %d before" % (k.row_count(), total))
    wait_until("the bar to go", lambda: field() is None)


def road_watch(ctx):
    """A right-click on a result row and 降价提醒 (the menu's third item) watches its item;
    Ctrl+Shift+W opens the watch list 降价提醒列表 as a tab of its own, whose row shows the item's
    title and paid price; Ctrl+W closes it again. The tabs are left as they were."""
    k = ctx.main
    before = k.tab_names()
    key("ctrl+l")
    wait_until("the focus in the bar", k.focus_in_bar)
    paste(ctx.keyword)
    key("Return")
    wait_until("rows for %s" % ctx.keyword,
               lambda: k.current_tab() == ctx.keyword and k.row_count() > 0)
    title = k.cell(0, T["kColumnTitle"]).name
    paid = k.cell(0, T["kColumnPaid"]).name
    tabs = len(k.tab_names())
    # On the paid price, whose short text never brings up a cell tip under the pointer.
    click(*centre(k.cell(0, T["kColumnPaid"])), button=3)
    wait_until("the row menu", menu_windows)
    key("Down", "Down", "Down", "Return")
    wait_until("the row menu to close", lambda: menu_windows() == [])
    key("ctrl+shift+w")
    wait_until("the watch list's tab", lambda: k.current_tab() == T["kWatchListTitle"])
    expect(len(k.tab_names()) == tabs + 1, "tabs: %r" % k.tab_names())
    wait_until("the watched item's row", lambda: k.cells(T["kColumnTitle"], 2) == [title])
    shown = k.cells(T["kColumnPaid"], 1)
    expect(shown == [paid], "paid price %r, the row showed %r" % (shown, paid))
    if os.environ.get("KELVO_ACCEPTANCE_SHOTS"):  # for a look at the window
        subprocess.run(["xwd", "-root", "-silent", "-out",
                        os.path.join(os.environ["KELVO_ACCEPTANCE_SHOTS"], "watch-list.xwd")])
    key("ctrl+w")
    wait_until("the watch list closed", lambda: len(k.tab_names()) == tabs)
    if ctx.keyword not in before:
        wait_until("the search's tab forward", lambda: k.current_tab() == ctx.keyword)
        key("ctrl+w")
        wait_until("the tabs as they were", lambda: k.tab_names() == before)


def road_switch_tabs(ctx):
    """Ctrl+Tab and Ctrl+Shift+Tab go round the result windows (also from the address bar);
    Ctrl+W closes the current one."""
    k = ctx.main
    names = k.tab_names()
    expect(len(names) == 2, "tabs: %r" % names)
    start = k.current_tab()
    other = names[1] if start == names[0] else names[0]
    for keys in ("ctrl+Tab", "ctrl+shift+Tab", "ctrl+Next", "ctrl+Prior"):
        expected = other if k.current_tab() == start else start
        key(keys)
        wait_until("%s to switch to %r" % (keys, expected), lambda: k.current_tab() == expected)
        wait_until("the status of %r" % expected, lambda: k.status_text().startswith(expected))
    key("ctrl+l")
    wait_until("the focus in the bar", k.focus_in_bar)
    expected = other if k.current_tab() == start else start
    key("ctrl+shift+Tab")
    wait_until("Ctrl+Shift+Tab from the bar", lambda: k.current_tab() == expected)
    key("ctrl+w")
    wait_until("one tab left", lambda: len(k.tab_names()) == 1)


def road_about(ctx):
    """F1 shows the about box, named after Kelvo and its version; Return closes it."""
    k = ctx.main
    key("F1")
    box = wait_until("the about box", lambda: k.dialog(T["kAboutCaption"]))
    labels = [n.name for n in walk(box) if n.getRole() == pyatspi.ROLE_LABEL]
    expect(any(re.fullmatch(r"Kelvo \S+ 版", text) for text in labels), "labels: %r" % labels)
    buttons = [n.name for n in walk(box) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    expect(buttons == [T["kAboutOk"]], "buttons: %r" % buttons)
    key("Return")
    wait_until("the about box to close", lambda: k.dialog(T["kAboutCaption"]) is None)


def road_save_dialog(ctx):
    """Ctrl+S in the list opens a save dialog that speaks Chinese (under an English locale);
    Escape closes it."""
    k = ctx.main
    x, y, w, h = extents(k.shown_list())
    click(x + w // 2, y + h // 2)
    wait_until("the focus in the list", k.focus_in_list)
    key("ctrl+s")
    box = wait_until("the save dialog", k.dialog)
    buttons = wait_until("its buttons", lambda: [
        n.name for n in walk(box, descend_tables=False)
        if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(n) and n.name])
    expect(any(name.startswith("保存") for name in buttons) and
           any(name.startswith("取消") for name in buttons),
           "the dialog's buttons should speak Chinese: %r" % buttons)
    key("Escape")
    wait_until("the dialog to close", lambda: k.dialog() is None)


def road_cell_tip(ctx):
    """Resting the pointer on a cut-off title shows its tip: a window above the list that the
    window manager leaves alone (it stays mapped), at the cell, with a thin border."""
    k = ctx.main
    titles = k.cells(T["kColumnTitle"], k.row_count())
    list_x, list_y, list_w, list_h = extents(k.shown_list())
    # A title too long for its cell (the cell shows it cut), on a row well inside the view.
    cut = [row for row, text in enumerate(titles) if len(text) > 22 and
           list_y + 30 < extents(k.cell(row, T["kColumnTitle"]))[1] < list_y + list_h - 60]
    expect(cut, "no long title in view: %r" % titles)
    x, y, w, h = extents(k.cell(cut[0], T["kColumnTitle"]))
    # The focus into the list by a click on the same row's price (a row in full view: the list
    # does not scroll), then the pointer onto the title.
    price_x = centre(k.header(T["kColumnPrice"]))[0]
    click(price_x, y + h // 2)
    wait_until("the focus in the list", k.focus_in_list)
    expect(tip_windows() == [], "a tip before the pointer came")
    move(x + w // 2, y + h // 2)
    tips = wait_until("the cell tip", tip_windows)
    window, tip_x, tip_y, tip_w, tip_h = tips[0]
    expect(abs(tip_x - (x + 5)) <= 2 and abs(tip_y - (y - 1)) <= 2 and tip_w > w,
           "tip at %s for the cell at %s" % ((tip_x, tip_y, tip_w, tip_h), (x, y, w, h)))
    shot = Screenshot(window)
    border = shot.pixel(0, 0)
    ring = [shot.pixel(px, 0) for px in range(tip_w)] + \
        [shot.pixel(px, tip_h - 1) for px in range(tip_w)] + \
        [shot.pixel(0, py) for py in range(tip_h)] + [shot.pixel(tip_w - 1, py) for py in range(tip_h)]
    inside = shot.pixel(tip_w - 3, tip_h // 2)
    expect(all(p == border for p in ring) and inside != border,
           "the tip should have a thin border of one colour: %s inside %s" % (border, inside))
    move(price_x, y + h // 2)
    wait_until("the tip to go", lambda: tip_windows() == [])


def road_fault(ctx):
    """A marketplace that answers with its verification page: the reason in the status bar."""
    market = ctx.start_market(["--fault", "search=captcha"])
    other = Kelvo(ctx.session, ctx.args.kelvo, ctx.kelvo_env(market, "fault"))
    key("ctrl+l")
    wait_until("the focus in the bar", other.focus_in_bar)
    type_text("OL")
    key("Return")
    wait_until("the blocked reason", lambda: other.status_text() == T["kFailBlocked"])
    other.process.terminate()
    other.process.wait(timeout=WAIT)
    ctx.main.activate()


def road_hand_over(ctx):
    """A second `kelvo TEXT` hands its search to the open window and ends at once."""
    k = ctx.main
    keyword = ctx.keyword
    second = subprocess.run([ctx.args.kelvo, keyword], env=k.env, capture_output=True,
                            timeout=WAIT)
    expect(second.returncode == 0, "the second kelvo ended with %d" % second.returncode)
    wait_until("the handed search's tab", lambda: keyword in k.tab_names())
    wait_until("its rows", lambda: k.status_text().startswith(keyword + "   商品"))


def road_command_line(ctx):
    """--help and --version answer on stdout without a display; an unknown option is refused."""
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for args, status, stream, pattern in (
            (["--help"], 0, "stdout", r"^Usage: kelvo "),
            (["-h"], 0, "stdout", r"^Usage: kelvo "),
            (["--version"], 0, "stdout", r"^kelvo \S+\n$"),
            (["--bogus"], 2, "stderr", r"unknown option '--bogus'"),
            (["-style"], 2, "stderr", r"'-style' needs a value")):
        run = subprocess.run([ctx.args.kelvo, *args], env=env, capture_output=True, text=True,
                             timeout=WAIT)
        expect(run.returncode == status, "%s: exit %d" % (args, run.returncode))
        text = getattr(run, stream)
        expect(re.search(pattern, text), "%s: %r" % (args, text))


ROADS = [
    ("command-line", road_command_line, False),
    ("start", road_start, True),
    ("names", road_names, True),
    ("hint", road_hint, True),
    ("type-keyword", road_type_keyword, True),
    ("reader", road_reader, True),
    ("paste-link", road_paste_link, True),
    ("sort", road_sort, True),
    ("cell-tip", road_cell_tip, True),
    ("price-chart", road_price_chart, True),
    ("watch", road_watch, True),
    ("switch-tabs", road_switch_tabs, True),
    ("about", road_about, True),
    ("save-dialog", road_save_dialog, True),
    ("hand-over", road_hand_over, True),
    ("fault", road_fault, True),
    ("filter", road_filter, True),
]


class Context:
    def __init__(self, args, session, work):
        self.args = args
        self.session = session
        self.work = work
        self.markets = 0
        self.main = None

    def start_market(self, options=()):
        self.markets += 1
        state = os.path.join(self.work, "market-%d" % self.markets)
        os.makedirs(state)
        log = open(os.path.join(self.work, "market-%d.log" % self.markets), "ab")
        process = subprocess.Popen([self.args.market, "--state", state, *options],
                                   stdout=subprocess.PIPE, stderr=log, text=True)
        self.session.processes.append(process)
        settings = {}
        while len(settings) < 7:
            line = process.stdout.readline()
            if not line:
                raise RoadFailed("kelvo-market did not start")
            name, _, value = line.strip().partition("=")
            settings[name] = value
        return settings

    def kelvo_env(self, market, name):
        home = os.path.join(self.work, "home-" + name)
        env = dict(os.environ)
        env.update(market)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_RUNTIME_DIR": os.path.join(home, "run"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "LANG": "C.UTF-8",  # not Chinese: Kelvo's dialogs must speak Chinese all the same
            "LC_ALL": "C.UTF-8",
        })
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        return env


def run_inside(args):
    global pyatspi
    work = tempfile.mkdtemp(prefix="kelvo-acceptance-")
    session = Session(work)
    import pyatspi as atspi  # after the accessibility bus is up
    pyatspi = atspi
    T.update(read_texts(args.texts))
    ctx = Context(args, session, work)
    failures = []
    passed = 0
    wanted = set(args.roads)
    try:
        for name, road, needs_window in ROADS:
            if wanted and name not in wanted:
                continue
            if needs_window and ctx.main is None:
                ctx.market_settings = ctx.start_market()
                ctx.main = Kelvo(session, args.kelvo, ctx.kelvo_env(ctx.market_settings, "main"))
                ctx.keyword = args.keyword
            started = time.monotonic()
            try:
                road(ctx)
                passed += 1
                print("[ PASS ] %-14s %.1f s" % (name, time.monotonic() - started), flush=True)
            except Exception as error:
                failures.append(name)
                print("[ FAIL ] %-14s %s" % (name, error), flush=True)
                traceback.print_exc()
                shot = os.path.join(work, "failed-%s.xwd" % name)
                subprocess.run(["xwd", "-root", "-silent", "-out", shot])
                print("         screen: %s" % shot, flush=True)
    finally:
        session.close()
    print("%d passed, %d failed" % (passed, len(failures)), flush=True)
    if failures:
        print("logs in %s" % work)
        for log in sorted(os.listdir(work)):
            if log.startswith("kelvo"):
                with open(os.path.join(work, log), errors="replace") as text:
                    print("--- %s\n%s" % (log, text.read()[-4000:]))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--kelvo", required=True)
    parser.add_argument("--market", required=True)
    parser.add_argument("--texts", required=True)
    parser.add_argument("--keyword", default="连衣裙", help="a catalogue keyword with rows")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("roads", nargs="*", help="roads to walk (default: all)")
    args = parser.parse_args()
    if args.inside:
        return run_inside(args)
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if not os.path.exists(ATSPI_LAUNCHER):
        missing.append(ATSPI_LAUNCHER)
    if subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"]).returncode != 0:
        missing.append("pyatspi")
    if missing:
        print("missing: %s (scripts/install-deps.sh installs them)" % ", ".join(missing))
        if os.environ.get("CI"):
            return 1
        print("SKIPPED")
        return 77
    # A private session bus for this run alone, so parallel runs never meet.
    command = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inside",
               *sys.argv[1:]]
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    return subprocess.run(command).returncode


if __name__ == "__main__":
    sys.exit(main())
