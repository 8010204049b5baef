// SPDX-License-Identifier: GPL-3.0-or-later
// CChildFrame: a result window. It holds one result view and is always shown whole in the
// frame's result area (one result window is visible at a time).
#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include "app/TestView.h"

namespace kelvo::app {

class CChildFrame : public QWidget {
    Q_OBJECT

public:
    CChildFrame(const Endpoints& endpoints, OpenQueryList& openQueries, SearchSettings settings,
                QWidget* parent = nullptr)
        : QWidget(parent),
          m_view(new CTestView(endpoints, openQueries, std::move(settings), this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        setFocusProxy(m_view);
    }

    CTestView* View() const { return m_view; }

private:
    CTestView* m_view;
};

}  // namespace kelvo::app
