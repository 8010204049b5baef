// SPDX-License-Identifier: GPL-3.0-or-later
// CChildFrame: a result window. It holds one result view under its own filter bar (hidden until
// Ctrl+F) and is always shown whole in the frame's result area (one result window is visible at a
// time). Each window's bar keeps its own filter.
#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include "app/FilterBar.h"
#include "app/TestView.h"

namespace kelvo::app {

class CChildFrame : public QWidget {
    Q_OBJECT

public:
    CChildFrame(const Endpoints& endpoints, OpenQueryList& openQueries, SearchSettings settings,
                QWidget* parent = nullptr)
        : QWidget(parent),
          m_filterBar(new CFilterBar(this)),
          m_view(new CTestView(endpoints, openQueries, std::move(settings), this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_filterBar);
        layout->addWidget(m_view, 1);
        setFocusProxy(m_view);
        connect(m_filterBar, &CFilterBar::choiceChanged, m_view,
                [this] { m_view->SetFilter(m_filterBar->Choice()); });
        connect(m_filterBar, &CFilterBar::closed, m_view,
                [this] { m_view->setFocus(Qt::OtherFocusReason); });
    }

    CTestView* View() const { return m_view; }
    CFilterBar* FilterBar() const { return m_filterBar; }

private:
    CFilterBar* m_filterBar;
    CTestView* m_view;
};

}  // namespace kelvo::app
