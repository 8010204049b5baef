// SPDX-License-Identifier: GPL-3.0-or-later
// startup_watch: prints the startup-notification messages sent to the root window of $DISPLAY,
// one per line, as a desktop's launcher receives them (_NET_STARTUP_INFO_BEGIN, then
// _NET_STARTUP_INFO pieces of 20 bytes until a zero byte, per sending window). Prints "ready" once
// it listens, and exits after the first message that starts with `until` or after `seconds`.
//   startup_watch UNTIL SECONDS
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: startup_watch UNTIL SECONDS\n", stderr);
        return 2;
    }
    const std::string until = argv[1];
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root,
                                                                       XCB_CW_EVENT_MASK, &mask));
    std::puts("ready");
    std::fflush(stdout);

    std::map<xcb_window_t, std::string> partial;  // per sending window
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&p, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (m->format == 8 && (m->type == begin || m->type == more)) {
                    std::string& text = partial[m->window];
                    if (m->type == begin) text.clear();
                    const char* data = reinterpret_cast<const char*>(m->data.data8);
                    const std::size_t n = strnlen(data, 20);
                    text.append(data, n);
                    if (n < 20) {  // the zero byte: the message is whole
                        std::printf("%s\n", text.c_str());
                        std::fflush(stdout);
                        const bool done = text.rfind(until, 0) == 0;
                        partial.erase(m->window);
                        if (done) {
                            std::free(event);
                            xcb_disconnect(connection);
                            return 0;
                        }
                    }
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) return 1;
    }
    xcb_disconnect(connection);
    return 1;
}
