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
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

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

// Text on its way to a number in exponent form: a number followed by an exponent mark and
// perhaps its sign ("1e", "1e-").
bool IsUnfinishedNumber(const std::string &Text)
{
    std::string Mantissa = Text;
    while (!Mantissa.empty() && (Mantissa.back() == '-' || Mantissa.back() == '+'))
        Mantissa.pop_back();
    if (Mantissa.size() + 1 < Text.size() || Mantissa.empty() || (Mantissa.back() != 'e' && Mantissa.back() != 'E'))
        return false;
    Mantissa.pop_back();
    double Value = 0.0;
    return Mantissa.find_first_of("eE") == std::string::npos && DialogTextToFloat(Mantissa, Value);
}

// Whether appending characters that the field's filter lets through (digits, and with Real
// a point and an exponent) to Text, a number, can give a number within Lo..Hi.
bool CouldReach(const std::string &Text, double Lo, double Hi, bool Real)
{
    std::string S = Text;
    while (!S.empty() && S.front() == ' ')
        S.erase(S.begin());
    const bool Negative = !S.empty() && S.front() == '-';
    if (!S.empty() && (S.front() == '-' || S.front() == '+'))
        S.erase(S.begin());
    // Does a magnitude between A and B, with the text's sign, fall within the range?
    auto Hits = [&](double A, double B) {
        double X = Negative ? -B : A;
        double Y = Negative ? -A : B;
        return Y >= Lo && X <= Hi;
    };
    const std::size_t Exp = S.find_first_of("eE");
    if (Exp != std::string::npos) {
        // Only the exponent can grow: its digits so far, followed by up to three more.
        double Mantissa = 0.0;
        if (!DialogTextToFloat(S.substr(0, Exp), Mantissa))
            return false;
        std::string Digits = S.substr(Exp + 1);
        const bool Down = !Digits.empty() && Digits.front() == '-';
        if (!Digits.empty() && (Digits.front() == '-' || Digits.front() == '+'))
            Digits.erase(Digits.begin());
        long From = Digits.empty() ? 0 : std::strtol(Digits.c_str(), nullptr, 10);
        for (long Width = 1; Width <= 1000; Width *= 10, From *= 10) {
            for (long E = From; E < From + Width && E <= 330; ++E) {
                const double V = Mantissa * std::pow(10.0, static_cast<double>(Down ? -E : E));
                if (Hits(V, V))
                    return true;
            }
        }
        return false;
    }
    // Without an exponent: more digits before the point multiply by ten, digits after it add
    // less than a unit of the last place.
    std::vector<std::pair<double, double>> Spans;
    const std::size_t Point = S.find('.');
    double Value = 0.0;
    if (!DialogTextToFloat(S.empty() ? std::string("0") : S, Value))
        return false;
    if (Point == std::string::npos) {
        Spans.emplace_back(Value, Real ? Value + 1.0 : Value);
        for (double P = 10.0; P <= 1e22; P *= 10.0)
            Spans.emplace_back(Value * P, (Value + 1.0) * P);
    } else {
        const double Unit = std::pow(10.0, -static_cast<double>(S.size() - Point - 1));
        Spans.emplace_back(Value, Value + Unit);
    }
    for (const auto &[A, B] : Spans) {
        if (Hits(A, B))
            return true;
        // An exponent still to come scales the mantissa by any power of ten.
        if (Real)
            for (int E = -330; E <= 330; ++E)
                if (Hits(A * std::pow(10.0, E), B * std::pow(10.0, E)))
                    return true;
    }
    return false;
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
    if (FListed)
        return;
    FListed = true;
    Series_UIListBox->clear();
    const TChart &Model = Chart->Model();
    // Records the settings gave before this showing are kept.
    for (int I = 0; I < Model.SeriesCount(); ++I) {
        Series_UIListBox->addItem(ToScreenText(Model.Series(I)->Identifier()));
        if (I >= static_cast<int>(FScalingList.size()))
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
    // A decimal number may be typed in exponent form too ("1e-3").
    if (!((Key >= '0' && Key <= '9') || Key == '\b' || Key == '-' || Key == '.' || Key == 'e' || Key == 'E'))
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

void TqxChartProperties_Form::ReadEditFloat(TqxEdit *Edit, double &Field, double Lo, double Hi, bool Final)
{
    const std::string Text = Edit->Text();
    if (Text.empty() || (!Final && (Text == "-" || Text == "." || Text == "0.")))
        return;
    double Value = 0.0;
    if (DialogTextToFloat(Text, Value)) {
        // A number that typing can still carry into the bar's range is left alone until it
        // gets there or the user leaves the field: the bar would clamp it and rewrite the text
        // under the user's fingers ("0" of "0.1" becoming "0.01").
        const auto *Filter = Edit->OnKeyPress.target<void (*)(char &)>();
        const bool Real = !Filter || *Filter != &TqxChartProperties_Form::Integer_UIEditKeyPress;
        if (!Final && (Value < Lo || Value > Hi) && CouldReach(Text, Lo, Hi, Real))
            return;
        Field = Value;
        return;
    }
    if (!Final && IsUnfinishedNumber(Text))
        return;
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
