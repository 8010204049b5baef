// SPDX-License-Identifier: GPL-3.0-or-later
// CViewManager: the result views that have a title (the search results' and the watch list's), kept
// in step with the tab bar: one tab per view, labelled with its title and carrying the view, in the
// order the views got their titles. Tabs are found by their view, never by position.
#pragma once

#include <QString>

namespace kelvo {
class CGfxListView;
}

namespace kelvo::app {

class CMyWindowTab;

class CViewManager {
public:
    explicit CViewManager(CMyWindowTab& tabs);
    virtual ~CViewManager() = default;
    CViewManager(const CViewManager&) = delete;
    CViewManager& operator=(const CViewManager&) = delete;

    // Registers `view` under `title` and appends its tab; `select` makes it the current tab.
    void AddView(const QString& title, CGfxListView* view, bool select);
    // Forgets `view` and deletes its tab.
    void RemoveView(CGfxListView* view);
    // Selects the tab of `view` (when it has one).
    void OnActivateView(bool activate, CGfxListView* view);

    int TabOf(const CGfxListView* view) const;
    CGfxListView* ViewAt(int tab) const;
    // True while the manager itself changes the tab bar, whose own notifications then mean
    // nothing.
    bool IsUpdatingTabs() const { return m_updating > 0; }

private:
    CMyWindowTab& m_tabs;
    int m_updating = 0;
};

}  // namespace kelvo::app
