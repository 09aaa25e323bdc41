#include "dialoglines.h"

QLabel *MakeDialogLine(QWidget *parent, const char *name, int pointSizeDelta, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFixedSize(DialogLineWidth, bold ? 34 : 44);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() + pointSizeDelta);
    font.setBold(bold);
    label->setFont(font);
    return label;
}
