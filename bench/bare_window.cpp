// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of bench_startup: a bare Qt Widgets window of the main window's size, shown
// and nothing else; with --label, one line of text in it.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(540, 413);
    if (application.arguments().contains(QStringLiteral("--label")))
        new QLabel(QStringLiteral("Programme générateur d'automate"), &window);
    window.show();
    return application.exec();
}
