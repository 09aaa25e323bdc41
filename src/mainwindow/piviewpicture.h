#pragma once
// The drawing of the PC-tool window's unit: housing, the four ducts with their air, the exchanger, both fans and
// the bypass channel. The readings and the pictures that come and go are child widgets placed on it.

#include <QPixmap>
#include <QRect>
#include <QWidget>

class TUnitPicture : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PictureWidth = 1350;
    static constexpr int PictureHeight = 400;

    explicit TUnitPicture(QWidget *parent = nullptr);

    // Where the pictures and readings go on it.
    static QRect BypassFlap();
    static QRect HeaterCoil();

    // The pictures that the window shows and hides.
    static QPixmap BypassPicture(bool open);
    static QPixmap ThermometerPicture();
    static QPixmap HeaterCoilPicture();

protected:
    void paintEvent(QPaintEvent *event) override;
};
