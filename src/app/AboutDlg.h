// SPDX-License-Identifier: GPL-3.0-or-later
// CAboutDlg: the about box (dialog 100, command 57664), modal over the frame: the application icon,
// the product line with this build's version, the copyright and licence line and an OK button. F1 on the frame and "关于" in the
// menu of the caption's application icon open it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kelvo::app {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* ProductLine() const { return m_product; }
    QLabel* CopyrightLine() const { return m_copyright; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QLabel* m_product = nullptr;
    QLabel* m_copyright = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace kelvo::app
