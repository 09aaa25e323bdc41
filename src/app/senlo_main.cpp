/*
 * Shows the Senlo bootloader form and runs the event loop until it closes.
 */
#include "bootloader/form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Senlo"));
    bootloader::TForm1 form;
    form.show();
    return app.exec();
}
