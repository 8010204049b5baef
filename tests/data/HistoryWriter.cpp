// SPDX-License-Identifier: GPL-3.0-or-later
// history-writer FILE ROWS: records searches of ROWS listings into the price history FILE, one
// after another, and prints "committed N" once search N is in. It runs until it is killed; the
// test kills it in the middle of a search and checks what the store kept. Search N lists the
// items 10000000+i*1000+N at the price N*100+i cents, on the day 2000-01-01: its records fall
// between those of every earlier search, so a search rewrites pages all over the file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/PriceHistory.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: history-writer FILE ROWS\n", stderr);
        return 2;
    }
    kelvo::PriceHistory history(argv[1]);
    const int rows = std::atoi(argv[2]);
    // Search N + 1 is ready before N is reported, so that what follows the report is the
    // transaction itself.
    auto sightingsOf = [rows](std::int64_t search) {
        std::vector<kelvo::PriceSighting> sightings(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            sightings[static_cast<std::size_t>(i)].itemId =
                std::to_string(10000000 + std::int64_t{i} * 1000 + search);
            sightings[static_cast<std::size_t>(i)].priceCents = search * 100 + i;
        }
        return sightings;
    };
    std::vector<kelvo::PriceSighting> sightings = sightingsOf(1);
    for (std::int64_t search = 1; search < 1000; ++search) {
        if (history.Record(sightings, "2000-01-01").size() != sightings.size()) return 1;
        sightings = sightingsOf(search + 1);
        std::printf("committed %lld\n", static_cast<long long>(search));
        std::fflush(stdout);
    }
    return 0;
}
