#include "qxChartProperties.h"

#include "qxNumText.h"
#include "qxScreenText.h"
#include "qxWindowPlacement.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

TqxChartProperties_Form *qxChartProperties_Form = nullptr;

namespace {

constexpr double IntMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
constexpr double IntMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());

// Number text as the dialog reads it: like data files, and a lone separator (after an
// optional sign) reads as 0.
bool DialogTextToFloat(const std::string &Text, double &Value)
{
    std::string S = Text;
    while (!S.empty() && S.front() == ' ')
        S.erase(S.begin());
    while (!S.empty() && S.back() == ' ')
        S.pop_back();
    if (S == "." || S == "-." || S == "+.") {
        Value = 0.0;
        return true;
    }
    return TryStrToFloat(S, Value);
}

// A frameless scroll area that asks for the whole size of its page control (a plain scroll
// area caps its size hint at a few dozen lines).
class TPageScroller : public QScrollArea {
public:
    explicit TPageScroller(QWidget *Parent) : QScrollArea(Parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
    }
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }
};

} // namespace

TqxChartProperties_Form::TqxChartProperties_Form(QWidget *Parent) : QDialog(Parent)
{
    setObjectName("qxChartProperties_Form");
    setWindowTitle("Chart Properties");
    setModal(false);
    Timer1 = new TqxTimer(this);
    Timer1->setObjectName("Timer1");
    auto *Outer = new QVBoxLayout(this);
    // The pages scroll where the screen is too small for them (a small screen at a large
    // scale factor); elsewhere the dialog takes the pages' size and shows no scroll bar.
    auto *Pages = new TPageScroller(this);
    Pages->setObjectName("Pages_UIScrollArea");
    PageControl1 = new QTabWidget(Pages);
    PageControl1->setObjectName("PageControl1");
    Pages->setWidget(PageControl1);
    Outer->addWidget(Pages, 1);
    BuildSeriesPage();
    BuildGeneralPage();
    BuildAxesPage();
    PageControl1->addTab(TabSheet_Series, "Series");
    PageControl1->addTab(TabSheet_General, "General");
    PageControl1->addTab(TabSheet_Axes, "Axes");
    PageControl1->setCurrentWidget(TabSheet_Series);

    // A thin panel below the pages: a button that does nothing, and one that hides the
    // dialog as closing it does (without a window manager's title bar it is the only way to
    // close it besides Escape).
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    auto *PanelRow = new QHBoxLayout(Panel1);
    PanelRow->setContentsMargins(0, 0, 0, 0);
    Apply_UIButton = new QPushButton("Apply", Panel1);
    Apply_UIButton->setVisible(false);
    Close_UIButton = new QPushButton("Close", Panel1);
    Close_UIButton->setObjectName("Close_UIButton");
    PanelRow->addStretch(1);
    PanelRow->addWidget(Apply_UIButton);
    PanelRow->addWidget(Close_UIButton);
    Outer->addWidget(Panel1);
    connect(Close_UIButton, &QPushButton::clicked, this, &QWidget::close);

    ConnectSeriesPage();
    ConnectGeneralPage();
    ConnectAxesPage();
    // FormCreate: no records, the guard set until the first show.
    FScalingList.clear();
    FUpdateGuard = true;
    FCurrentDecimals = 0;
    Chart = nullptr;
}

TqxChartProperties_Form::~TqxChartProperties_Form()
{
    if (qxChartProperties_Form == this)
        qxChartProperties_Form = nullptr;
}

// ---------------------------------------------------------------- showing

void TqxChartProperties_Form::Show()
{
    if (!Chart || Chart->Model().SeriesCount() == 0) {
        hide();
        return;
    }
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void TqxChartProperties_Form::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!Event->spontaneous() && !FPlaced) {
        // The first time it opens, the dialog fits the screen and stands beside the main
        // window, so the chart stays in view while a scale bar is dragged. Later it opens
        // where the user left it.
        FPlaced = true;
        PlaceOnScreen();
    }
    if (!Event->spontaneous())
        Guarded([this] { FormShow(); }, this);
}

void TqxChartProperties_Form::FormShow()
{
    if (!Chart || Chart->Model().SeriesCount() == 0) {
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
        return;
    }
    // The parameter buttons have no behaviour; they stay hidden.
    Save_ini_UIButton->setVisible(false);
    Read_ini_UIButton->setVisible(false);
    if (!FScalingList.empty())
        return;
    Series_UIListBox->clear();
    const TChart &Model = Chart->Model();
    for (int I = 0; I < Model.SeriesCount(); ++I) {
        Series_UIListBox->addItem(ToScreenText(Model.Series(I)->Identifier()));
        AddSeriesScaling();
    }
    FUpdateGuard = false;
    Series_UIListBox->SetItemIndex(0);
    Series_UIListBoxClick(nullptr);
    UpdateScalingControls();
    // The Axes page shows the chosen axis from the first show on; later shows leave it alone.
    RadioGroup_AxisClick(nullptr);
    CheckBox_AxisAutomaticClick(nullptr);
}

void TqxChartProperties_Form::PlaceOnScreen()
{
    FitWindowToScreen(this, sizeHint());
    const QWidget *Anchor = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect Available = AvailableScreenArea(Anchor ? Anchor : this);
    const QMargins Frame = WindowFrameMargins(this);
    const QSize FrameSize = size().grownBy(Frame);
    if (Anchor && Anchor->isVisible())
        move(PlaceBeside(Anchor->frameGeometry(), FrameSize, Available).topLeft());
    else
        move(MoveOnScreen(QRect(pos(), FrameSize), Available).topLeft());
}

bool TqxChartProperties_Form::eventFilter(QObject *Watched, QEvent *Event)
{
    // A page is shown when the user turns to it and when the dialog opens on it.
    if (Watched == TabSheet_General && Event->type() == QEvent::Show && !Event->spontaneous())
        Guarded([this] { TabSheet_GeneralShow(TabSheet_General); }, this);
    return QDialog::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- numeric fields

void TqxChartProperties_Form::Integer_UIEditKeyPress(char &Key)
{
    if (!((Key >= '0' && Key <= '9') || Key == '\b' || Key == '-'))
        Key = '\0';
}

void TqxChartProperties_Form::Real_UIEditKeyPress(char &Key)
{
    if (!((Key >= '0' && Key <= '9') || Key == '\b' || Key == '-' || Key == '.'))
        Key = '\0';
}

void TqxChartProperties_Form::SetEditFloat(TqxEdit *Edit, double Value)
{
    Edit->SetText(FloatToStr(Value));
}

void TqxChartProperties_Form::SetEditRounded(TqxEdit *Edit, double Value)
{
    double Shown;
    switch (FCurrentDecimals) {
    case 0:
        Shown = std::trunc(Value);
        break;
    case 1:
        Shown = std::nearbyint(Value * 10.0) / 10.0;
        break;
    case 2:
        Shown = std::nearbyint(Value * 100.0) / 100.0;
        break;
    default:
        Shown = 0.0;
        break;
    }
    Edit->SetText(FloatToStr(Shown));
}

void TqxChartProperties_Form::ReadEditFloat(TqxEdit *Edit, double &Field)
{
    const std::string Text = Edit->Text();
    if (Text.empty() || Text == "-" || Text == "." || Text == "0.")
        return;
    double Value = 0.0;
    if (DialogTextToFloat(Text, Value))
        Field = Value;
    else
        Edit->SetText(FloatToStr(Field));
}

double TqxChartProperties_Form::ReadEditFloatOr(TqxEdit *Edit, double Default)
{
    const std::string Text = Edit->Text();
    if (Text.empty())
        return Default;
    double Value = 0.0;
    return DialogTextToFloat(Text, Value) ? Value : Default;
}

std::int32_t TqxChartProperties_Form::ScaleToPosition(double Value) const
{
    switch (FCurrentDecimals) {
    case 0:
        return TruncPosition(Value);
    case 1:
        return ToPosition(std::nearbyint(Value * 10.0));
    case 2:
        return ToPosition(std::nearbyint(Value * 100.0));
    default:
        return 0;
    }
}

bool TqxChartProperties_Form::FitsPosition(double V)
{
    return std::isfinite(V) && V >= IntMin && V <= IntMax;
}

std::int32_t TqxChartProperties_Form::ToPosition(double V)
{
    if (std::isnan(V))
        return 0;
    if (V >= IntMax)
        return std::numeric_limits<std::int32_t>::max();
    if (V <= IntMin)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(V);
}

std::int32_t TqxChartProperties_Form::TruncPosition(double V)
{
    return ToPosition(std::trunc(V));
}
