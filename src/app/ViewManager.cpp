// SPDX-License-Identifier: GPL-3.0-or-later
// CViewManager: views, titles and their tabs.
#include "app/ViewManager.h"

#include <QVariant>

#include "app/MyWindowTab.h"

namespace kelvo::app {

namespace {

// Counts the manager's own changes of the tab bar while it lives.
class Updating {
public:
    // Counts rather than flags, so nested guards leave m_depth above zero until the outermost one
    // ends.
    explicit Updating(int& depth) : m_depth(depth) { ++m_depth; }
    ~Updating() { --m_depth; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

private:
    int& m_depth;
};

}  // namespace

// Holds a reference: the tab bar must outlive the manager.
CViewManager::CViewManager(CMyWindowTab& tabs) : m_tabs(tabs) {}

void CViewManager::AddView(const QString& title, CGfxListView* view, bool select) {
    // Raised before addTab, so whatever the tab bar reports while the tab is added is seen as the
    // manager's own change.
    Updating updating(m_updating);
    const int tab = m_tabs.addTab(title);
    // The view travels as an untyped pointer in the tab's data; TabOf and ViewAt read it back.
    m_tabs.setTabData(tab, QVariant::fromValue(static_cast<void*>(view)));
    if (select) m_tabs.setCurrentIndex(tab);
    m_tabs.update();
}

void CViewManager::RemoveView(CGfxListView* view) {
    Updating updating(m_updating);
    const int tab = TabOf(view);
    // A view without a tab (-1) removes nothing.
    if (tab >= 0) m_tabs.removeTab(tab);
}

void CViewManager::OnActivateView(bool activate, CGfxListView* view) {
    if (!activate) return;
    const int tab = TabOf(view);
    if (tab < 0) return;
    Updating updating(m_updating);
    m_tabs.setCurrentIndex(tab);
    m_tabs.update();
}

int CViewManager::TabOf(const CGfxListView* view) const {
    for (int i = 0; i < m_tabs.count(); ++i) {
        // Linear scan; the first tab carrying the pointer wins.
        if (m_tabs.tabData(i).value<void*>() == view) return i;
    }
    return -1;
}

CGfxListView* CViewManager::ViewAt(int tab) const {
    // Out-of-range indexes, including -1, give null.
    if (tab < 0 || tab >= m_tabs.count()) return nullptr;
    return static_cast<CGfxListView*>(m_tabs.tabData(tab).value<void*>());
}

}  // namespace kelvo::app
