#include "qxLegendElement.h"

#include "qxChart_Tools.h"
#include "qxDialogs.h"

#include <QHBoxLayout>

TqxLegendElement::TqxLegendElement(QWidget *Parent) : QFrame(Parent)
{
    Series_UICheckBox = new TqxCheckBox("Series x", this);
    Series_UICheckBox->setObjectName("Series_UICheckBox");
    Series_UICheckBox->SetChecked(true);
    Series_UICheckBox->Tag = 3;
    Series_Color_UIPanel = new TqxColorPanel(this);
    Series_Color_UIPanel->setObjectName("Series_Color_UIPanel");
    Series_Color_UIPanel->SetColor(clBlack);
    Series_Color_UIPanel->Tag = 3;

    auto *Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(6);
    Layout->addWidget(Series_UICheckBox, 1);
    Layout->addWidget(Series_Color_UIPanel, 0, Qt::AlignVCenter);

    connect(Series_UICheckBox, &TqxCheckBox::Click, this,
            [this] { Guarded([this] { Series_UICheckBoxClick(Series_UICheckBox); }, window()); });
    connect(Series_Color_UIPanel, &TqxColorPanel::Click, this,
            [this] { Guarded([this] { Series_Color_UIPanelClick(Series_Color_UIPanel); }, window()); });
    connect(Series_UICheckBox, &TqxCheckBox::ContextPopup, this, [this](const QPoint &Pos) {
        Guarded(
            [&] {
                bool Handled = false;
                ShowProperties_OnRightClick(Series_UICheckBox, Pos, Handled);
            },
            window());
    });
}

void TqxLegendElement::SetSeriesIndex(int Index)
{
    SeriesIndex = Index;
    Series_UICheckBox->Tag = Index;
    Series_Color_UIPanel->Tag = Index;
}

void TqxLegendElement::Series_UICheckBoxClick(QObject *Sender)
{
    if (Tools)
        Tools->SeriesCheckBoxClick(Sender);
}

void TqxLegendElement::Series_Color_UIPanelClick(QObject *Sender)
{
    if (Tools)
        Tools->SeriesColorPanelClick(Sender);
}

void TqxLegendElement::ShowProperties_OnRightClick(QObject * /*Sender*/, const QPoint & /*MousePos*/,
                                                   bool & /*Handled*/)
{
    if (Tools)
        Tools->ShowSeriesProperties(SeriesIndex);
}
