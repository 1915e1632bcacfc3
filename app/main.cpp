// SPDX-License-Identifier: GPL-3.0-or-later
// Movaldo: drives, programs and compiles for the 8-servo serial interface.
#include "app/mainwindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    movaldo::app::MainWindow window;
    window.show();
    return application.exec();
}
