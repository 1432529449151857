/*
 * Drives the chart properties dialog through its own widgets, as clicks, typed keys and pasted
 * texts, and then checks both what the dialog shows and what the chart model holds. The Series
 * page is tested on a bare chart view whose notifications are counted, the Axes and General pages
 * on a window with a chart beside a panel. Where a button opens a file, font or question dialog,
 * the test first queues the answers in a TDialogsScope, then clicks, then reads back the
 * questions, filters and errors recorded there. Fixtures are locals of the tests, so no dialog
 * state passes from one test to the next.
 */
#include "ExportTargets.h"
#include "ScriptedDialogs.h"
#include "TestUtil.h"
#include "qxChartProperties.h"
#include "qxImageExport.h"

#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <qcustomplot.h>

Q_DECLARE_METATYPE(std::string)

namespace {

// A chart of three series "A", "B", "C" and the dialog on it, counting notifications.
struct TFixture {
    // Declared before Form, which keeps a pointer to it in Form.Chart: members are destroyed in
    // reverse order, so the dialog goes before the view it points to.
    TqxChartView View;
    TqxChartProperties_Form Form;
    // Runs of the form's timer handler since the count was last set to 0. Tests reset it after
    // their preparations, so that a check counts only the action under test.
    int Notified = 0;

    // Sets the dialog on the chart but does not show it, since the scaling records come only with
    // the first Show. The handler put on Timer1 captures this, so a fixture must stay where it was
    // made and not be copied or moved.
    TFixture()
    {
        for (const char *Name : {"A", "B", "C"}) {
            TLineSeries *S = View.Model().AddLineSeries();
            S->SetIdentifier(Name);
            S->AddXY(1, 2);
        }
        Form.Chart = &View;
        Form.Timer1->OnTimer = [this](QObject *) { ++Notified; };
    }

    // The texts in a fixed order: maximum, minimum and current value of the offset, then of the
    // scale, then of the horizontal shift. The expected lists in the tests are written in this
    // order, so a change here must be made there too.
    QStringList EditTexts()
    {
        QStringList T;
        for (TqxEdit *E : {Form.SeriesOffsetMax_UIEdit, Form.SeriesOffsetMin_UIEdit, Form.SeriesOffsetCur_UIEdit,
                           Form.SeriesScaleMax_UIEdit, Form.SeriesScaleMin_UIEdit, Form.SeriesScaleCur_UIEdit,
                           Form.SeriesHorizMax_UIEdit, Form.SeriesHorizMin_UIEdit, Form.SeriesHorizCur_UIEdit})
            T << E->text();
        return T;
    }
    // Clicks the box rather than setting it, so that the dialog's own handler runs. The click
    // toggles: call it once, while the selected series still has scaling off, or it turns scaling
    // off again. The count is cleared so that this click does not show up in a test's
    // notifications.
    void EnableScaling()
    {
        Form.SeriesEnableScaling_UICheckBox->click();
        Notified = 0;
    }
};

// True only for exactly Qt::red as the text colour, which is how the dialog marks both edits of a
// range it refuses.
bool IsRed(const TqxEdit *E)
{
    return E->palette().color(QPalette::Text) == QColor(Qt::red);
}

// A window with a chart beside a legend panel. The chart's left axis spans 0 to 100 (series
// "Low" and "High" on the left and bottom axes); a series "Right" is on the right axis. The
// dialog is on the chart, not yet shown.
struct TAxesFixture {
    // Parent of View and Panel, which are made with new and deleted with it. Form is declared
    // later and so is destroyed earlier, while the chart it points to still exists.
    QWidget Window;
    TqxChartView &View;
    QLabel *Panel;
    TqxChartProperties_Form Form;

    // Builds the window before the dialog gets its chart. "Low" covers 0 to 40 and "High" 60 to
    // 100, so neither gives the left axis its range of 0 to 100 alone; the tests of the automatic
    // range rest on these values.
    TAxesFixture() : View(*new TqxChartView(&Window))
    {
        Panel = new QLabel("Legend panel", &Window);
        Panel->setAutoFillBackground(true);
        Panel->setStyleSheet("background: #ffe080");
        auto *Layout = new QHBoxLayout(&Window);
        Layout->addWidget(&View, 1);
        Layout->addWidget(Panel);
        Window.resize(600, 350);
        Window.show();
        TChart &M = View.Model();
        M.Title().SetLines({"Vostok"});
        M.LeftAxis().SetTitleCaption("Left title");
        M.BottomAxis().SetTitleCaption("Bottom title");
        TLineSeries *Low = M.AddLineSeries();
        Low->SetIdentifier("Low");
        Low->AddXY(1, 0);
        Low->AddXY(2, 40);
        TLineSeries *High = M.AddLineSeries();
        High->SetIdentifier("High");
        High->AddXY(1, 60);
        High->AddXY(3, 100);
        TLineSeries *Right = M.AddLineSeries();
        Right->SetIdentifier("Right");
        // On its own axis, the values -7 to 7 do not widen the left axis below 0, and they make
        // the right axis recognisable by its minimum.
        Right->SetVertAxis(aRightAxis);
        Right->AddXY(1, -7);
        Right->AddXY(2, 7);
        Form.Chart = &View;
    }
    TChartAxis &Left() { return View.Model().LeftAxis(); }
    // Asks isHidden and not isVisible: a label on a tab page that is not in front counts as not
    // visible even when the dialog has switched it on, while isHidden tells just the label's own
    // state.
    bool Warned() const { return !Form.AxesMinMaxWarning_UILabel->isHidden(); }
    // Shows the dialog first and changes the page after it, so the page is entered by a tab
    // change, as a user would do it. Page has to be one of the pages of PageControl1.
    void ShowPage(QWidget *Page)
    {
        Form.Show();
        Form.PageControl1->setCurrentWidget(Page);
    }
    // The title text the view draws, or none when it draws no title row.
    QString DrawnTitle()
    {
        // Brings the plot up to date with the model before its layout is searched, so that a title
        // changed just before is seen. The first text element in the layout is taken as the title;
        // empty cells give a null pointer, which the cast passes on.
        View.SyncNow();
        QCPLayoutGrid *Layout = View.Plot()->plotLayout();
        for (int I = 0; I < Layout->elementCount(); ++I)
            if (auto *Text = qobject_cast<QCPTextElement *>(Layout->elementAt(I)))
                return Text->text();
        return QString();
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a partner of the
// same name ending in _data once for each row made there. The column names and types fetched in a
// test must match those its partner adds.
class TestChartProperties : public QObject {
    Q_OBJECT
private slots:
    void firstShow_listsSeriesAndShowsDefaults();
    void noChartOrNoSeries_dialogHidesItself();
    void getSeriesScaling_isNoneOutsideTheList();
    void scaleBar_notifiesOncePerChange();
    void multiplier_rescalesTheRange();
    void typedCurrentValue_isClampedByItsBar();
    void typedNumbers_keptAsTyped_data();
    void typedNumbers_keptAsTyped();
    void leavingField_settlesUnfinishedNumber();
    void unfinishedText_changesNothing();
    void setDefaults_resetsCurrentValuesOnly();
    void selectingASeries_showsItsOwnRecord();
    void secondShow_keepsState();
    void minAboveMax_marksRangeRedAndKeepsLastValid();
    void valuesMarkersAndAxes_actOnTheSeries();
    void keyFilters_data();
    void keyFilters();
    void setEditRounded_data();
    void setEditRounded();
    void readEditFloat_data();
    void readEditFloat();

    void axesFirstShow_showsLeftAxisAutomatic();
    void axesAutomatic_enablesRangeEdits();
    void axesRangeText_data();
    void axesRangeText();
    void axesMinimum_pastedThenValid_andKeyByKey();
    void axesLog_data();
    void axesLog();
    void axesChoosingTop_loadsTopAxis();
    void axesChoice_seriesAxisGroupsFollowSelectedSeries();
    void axesTitle_everyChangeGoesToTheAxis();
    void axesLaterShow_doesNotReload();
    void fontButtons_applyOnlyAConfirmedFont_data();
    void fontButtons_applyOnlyAConfirmedFont();

    void generalShow_refreshesMemoEveryTime();
    void generalMemo_twoLinesAtOnceAndEmpty();
    void generalParameterButtons_neverVisible();
    void generalSave_writesByExtension_data();
    void generalSave_writesByExtension();
    void generalSave_refusedNameWritesNothing_data();
    void generalSave_refusedNameWritesNothing();
    void generalSave_cancelWritesNothing();
    void generalSave_asksBeforeReplacing_data();
    void generalSave_asksBeforeReplacing();
    void generalSave_addsTheChosenExtension_data();
    void generalSave_addsTheChosenExtension();
    void generalSave_filterListsEveryFormat_data();
    void generalSave_filterListsEveryFormat();
    void generalSave_startsOnTheEntryChosenLast();
    void generalCopyToClipboard_data();
    void generalCopyToClipboard();
    void saveImageAsJpeg_onlyForJpegNames_data();
    void saveImageAsJpeg_onlyForJpegNames();
};

void TestChartProperties::firstShow_listsSeriesAndShowsDefaults()
{
    TFixture F;
    F.Form.Show();
    QVERIFY(F.Form.isVisible());
    QCOMPARE(F.Form.windowTitle(), QString("Chart Properties"));
    QCOMPARE(F.Form.Series_UIListBox->count(), 3);
    QCOMPARE(F.Form.Series_UIListBox->item(2)->text(), QString("C"));
    QCOMPARE(F.Form.Series_UIListBox->ItemIndex(), 0);
    // In the order of EditTexts: offset 1000, -1000, 0, then scale 10, 0.01, 1, then horizontal
    // shift 1000, -1000, 0.
    QCOMPARE(F.EditTexts(), (QStringList{"1000", "-1000", "0", "10", "0.01", "1", "1000", "-1000", "0"}));
    QCOMPARE(F.Form.SeriesMultiplier_UIRadioGroup->ItemIndex(), 2);
    QVERIFY(!F.Form.SeriesScaleCur_UIEdit->isEnabled());
    QVERIFY(!F.Form.SeriesHoriz_UIScrollBar->isEnabled());
    QVERIFY(!F.Form.SeriesSetDefaults_UIButton->isEnabled());
    QVERIFY(!F.Form.SeriesMultiplier_UIRadioGroup->isEnabled());
    QVERIFY(F.Form.SeriesValues_UICheckBox->isEnabled());
    // The scale bar holds the scale times 100, negated, so that larger values lie towards its top.
    // With two decimal places the range 0.01 to 10 becomes -1000 to -1, and the scale of 1 stands
    // at -100.
    QCOMPARE(F.Form.SeriesScale_UIScrollBar->minimum(), -1000);
    QCOMPARE(F.Form.SeriesScale_UIScrollBar->maximum(), -1);
    QCOMPARE(F.Form.SeriesScale_UIScrollBar->Position(), -100);
    QCOMPARE(F.Form.SeriesOffset_UIScrollBar->minimum(), -1000);
    QCOMPARE(F.Form.SeriesOffset_UIScrollBar->Position(), 0);
    QCOMPARE(F.Form.RadioGroup_SeriesVertAxis->ItemIndex(), 0);
    QCOMPARE(F.Form.RadioGroup_SeriesHorizAxis->ItemIndex(), 1);
    // Filling the widgets for the first time must not look like a change by the user, so no
    // notification has come, and the guard used while updating is released again.
    QCOMPARE(F.Notified, 0);
    QVERIFY(!F.Form.UpdateGuard());
}

// Covers both reasons for the dialog to hide itself: no chart set at all, then a chart without
// series. In both cases Show returns normally and no scaling record is made.
void TestChartProperties::noChartOrNoSeries_dialogHidesItself()
{
    TqxChartProperties_Form Form;
    Form.Show();
    QVERIFY(!Form.isVisible());
    TqxChartView Empty;
    Form.Chart = &Empty;
    Form.Show();
    QVERIFY(!Form.isVisible());
    QCOMPARE(Form.ScalingCount(), 0);
}

// Tests treat the result as a pointer: null before the first Show and for an index below 0 or past
// the last series. With three series the valid indices are 0 to 2.
void TestChartProperties::getSeriesScaling_isNoneOutsideTheList()
{
    TFixture F;
    QVERIFY(!F.Form.GetSeriesScaling(0)); // before the first show
    F.Form.Show();
    QVERIFY(!F.Form.GetSeriesScaling(-1));
    QVERIFY(!F.Form.GetSeriesScaling(3));
    QVERIFY(F.Form.GetSeriesScaling(2));
}

// Moving the bar also rewrites the edit of the current scale, whose own change handling leads back
// to the bar. Exactly one notification for each move shows that this circle is cut.
void TestChartProperties::scaleBar_notifiesOncePerChange()
{
    TFixture F;
    F.Form.Show();
    F.EnableScaling();
    F.Form.SeriesScale_UIScrollBar->SetPosition(-1000); // top
    QCOMPARE(F.Notified, 1);
    QCOMPARE(F.Form.GetSeriesScaling(0)->ScaleCur, 10.0);
    QCOMPARE(F.Form.SeriesScaleCur_UIEdit->text(), QString("10"));
    F.Form.SeriesScale_UIScrollBar->SetPosition(-1); // bottom
    QCOMPARE(F.Notified, 2);
    QCOMPARE(F.Form.GetSeriesScaling(0)->ScaleCur, 0.01);
    QCOMPARE(F.Form.SeriesScaleCur_UIEdit->text(), QString("0.01"));
    // Two decimal places are in force, so position -123 stands for 123 / 100 = 1.23.
    F.Form.SeriesScale_UIScrollBar->SetPosition(-123);
    QCOMPARE(F.Form.SeriesScaleCur_UIEdit->text(), QString("1.23"));
    QCOMPARE(F.Notified, 3);
}

// The button's index is the number of decimal places, and the range 1 to 1000 is divided by ten
// for each of them: 1 to 1000 for button 0, 0.01 to 10 for button 2. The current scale of 1 lies
// in both ranges, so the first change leaves it alone and notifies nobody.
void TestChartProperties::multiplier_rescalesTheRange()
{
    TFixture F;
    F.Form.Show();
    F.EnableScaling();
    F.Form.SeriesMultiplier_UIRadioGroup->Button(0)->click();
    QCOMPARE(F.Form.SeriesScaleMax_UIEdit->text(), QString("1000"));
    QCOMPARE(F.Form.SeriesScaleMin_UIEdit->text(), QString("1"));
    QCOMPARE(F.Form.SeriesScaleCur_UIEdit->text(), QString("1"));
    QCOMPARE(F.Form.GetSeriesScaling(0)->ScaleCur, 1.0);
    QCOMPARE(F.Form.GetSeriesScaling(0)->Decimals, 0);
    QCOMPARE(F.Notified, 0);
    // With no decimal places the current scale refuses the decimal point.
    F.Form.SeriesScaleCur_UIEdit->setFocus();
    // Both keys arrive after the "1" already in the field. The point is dropped and the 5 is
    // taken, which gives "15", a valid scale in the range 1 to 1000.
    QTest::keyClicks(F.Form.SeriesScaleCur_UIEdit, ".5");
    QCOMPARE(F.Form.SeriesScaleCur_UIEdit->text(), QString("15"));
    F.Form.SeriesMultiplier_UIRadioGroup->Button(2)->click();
    QCOMPARE(F.Form.SeriesScaleMax_UIEdit->text(), QString("10"));
    QCOMPARE(F.Form.SeriesScaleMin_UIEdit->text(), QString("0.01"));
    // 15 is beyond the range 0.01..10: the bar clamps it.
    QCOMPARE(F.Form.GetSeriesScaling(0)->ScaleCur, 10.0);
}

// The value passes from the edit to the bar, which limits it, and back into the edit: 5000 becomes
// 1000, at bar position -1000 because the offset bar is negated as well. The way back must not
// count as a second change, hence one notification.
void TestChartProperties::typedCurrentValue_isClampedByItsBar()
{
    TFixture F;
    F.Form.Show();
    F.EnableScaling();
    F.Form.SeriesOffsetCur_UIEdit->setText("5000"); // pasted at once
    QCOMPARE(F.Form.SeriesOffset_UIScrollBar->Position(), -1000);
    QCOMPARE(F.Form.GetSeriesScaling(0)->OffsetCur, 1000.0);
    QCOMPARE(F.Form.SeriesOffsetCur_UIEdit->text(), QString("1000"));
    QCOMPARE(F.Notified, 1);
}

// The field number indexes the two arrays in the test, so the four must keep their order there.
// Text is what the edit shows after the last key, value what the series' record then holds.
void TestChartProperties::typedNumbers_keptAsTyped_data()
{
    QTest::addColumn<int>("field"); // 0 current scale, 1 current offset, 2 current shift, 3 scale minimum
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("scale 0.1") << 0 << 2 << "0.1"
                               << "0.1" << 0.1;
    QTest::newRow("scale 0.10") << 0 << 2 << "0.10"
                                << "0.10" << 0.1;
    QTest::newRow("scale .1") << 0 << 2 << ".1"
                              << ".1" << 0.1;
    QTest::newRow("scale 2.5") << 0 << 2 << "2.5"
                               << "2.5" << 2.5;
    // The number of decimal places governs how values are written by the dialog, not what may be
    // typed: 0.25 is kept whole although one place is set.
    QTest::newRow("scale 0.25 at one decimal") << 0 << 1 << "0.25"
                                               << "0.25" << 0.25;
    QTest::newRow("scale 5e-1") << 0 << 2 << "5e-1"
                                << "5e-1" << 0.5;
    // A number no further character brings into the range is clamped, as the bar holds it.
    QTest::newRow("scale 1e-3 below the range") << 0 << 2 << "1e-3"
                                                << "0.01" << 0.01;
    // "20" alone lies beyond 10 but could still go on as "20e-1", which is 2. With the exponent 0
    // typed the number is settled at 20 and is limited to 10.
    QTest::newRow("scale 20 beyond the range") << 0 << 2 << "20e0"
                                               << "10" << 10.0;
    QTest::newRow("offset -250") << 1 << 2 << "-250"
                                 << "-250" << -250.0;
    QTest::newRow("offset 5000 beyond the range") << 1 << 2 << "5000"
                                                  << "1000" << 1000.0;
    QTest::newRow("shift -25") << 2 << 2 << "-25"
                               << "-25" << -25.0;
    // A bound of the range, unlike a current value, is not limited by the bar, so a negative scale
    // minimum is taken as typed as long as it is below the maximum.
    QTest::newRow("scale minimum -0.25") << 3 << 2 << "-0.25"
                                         << "-0.25" << -0.25;
    QTest::newRow("scale minimum 1e-3") << 3 << 2 << "1e-3"
                                        << "1e-3" << 0.001;
}

// Types each number key by key, so the dialog handles every text on the way, such as "0" and "0."
// before "0.1". If it rewrote one of these, the remaining keys would land in a different text and
// the final comparison would fail.
void TestChartProperties::typedNumbers_keptAsTyped()
{
    QFETCH(int, field);
    QFETCH(int, decimals);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(double, value);
    TFixture F;
    F.Form.show();
    F.EnableScaling();
    // Done before the typing because a change of the decimal places also sets the scale range and
    // rewrites the edits.
    F.Form.SeriesMultiplier_UIRadioGroup->Button(decimals)->click();
    TqxEdit *const Edits[] = {F.Form.SeriesScaleCur_UIEdit, F.Form.SeriesOffsetCur_UIEdit, F.Form.SeriesHorizCur_UIEdit,
                              F.Form.SeriesScaleMin_UIEdit};
    // Pointers to members, in step with Edits: the entry at an index is the field of the record
    // that the edit at the same index writes. This lets one body check all four fields.
    double TSeriesScaling::*const Fields[] = {&TSeriesScaling::ScaleCur, &TSeriesScaling::OffsetCur,
                                              &TSeriesScaling::HorizCur, &TSeriesScaling::ScaleMin};
    TqxEdit *Edit = Edits[field];
    Edit->setFocus();
    Edit->selectAll();
    // Empties the field by removing the selected text. An empty text is no number yet, so the
    // record keeps its value until the first digit comes.
    QTest::keyClick(Edit, Qt::Key_Backspace);
    QTest::keyClicks(Edit, typed);
    QCOMPARE(Edit->text(), text);
    QCOMPARE(F.Form.GetSeriesScaling(0)->*Fields[field], value);
}

// Two kinds of text can remain in a field without being applied: a number out of range that might
// still be continued, and a beginning such as "-" that is no number. Return settles both, the
// first by limiting it, the second by putting back the value in force.
void TestChartProperties::leavingField_settlesUnfinishedNumber()
{
    TFixture F;
    F.Form.show();
    F.EnableScaling();
    TqxEdit *Scale = F.Form.SeriesScaleCur_UIEdit;
    Scale->setFocus();
    Scale->selectAll();
    QTest::keyClicks(Scale, "50");
    // "50" may still become "50e-1": the scale stays at 5 while it is typed.
    QCOMPARE(Scale->text(), QString("50"));
    // The 5 came from the first key, when the text was "5" and inside the range 0.01 to 10.
    QCOMPARE(F.Form.GetSeriesScaling(0)->ScaleCur, 5.0);
    // Enter takes it: beyond the range, the bar clamps it and the field shows the value.
    QTest::keyClick(Scale, Qt::Key_Return);
    QCOMPARE(F.Form.GetSeriesScaling(0)->ScaleCur, 10.0);
    QCOMPARE(Scale->text(), QString("10"));
    // Text left unfinished gets the value in force back.
    TqxEdit *Offset = F.Form.SeriesOffsetCur_UIEdit;
    Offset->setFocus();
    Offset->selectAll();
    QTest::keyClicks(Offset, "-");
    QCOMPARE(Offset->text(), QString("-"));
    QTest::keyClick(Offset, Qt::Key_Return);
    QCOMPARE(Offset->text(), QString("0"));
    QCOMPARE(F.Form.GetSeriesScaling(0)->OffsetCur, 0.0);
}

// Tells apart a text that can still become a number from one that cannot. "-" stays in the field
// and changes nothing, while "1-" can no longer be completed and is replaced by the last value
// taken, -5.
void TestChartProperties::unfinishedText_changesNothing()
{
    TFixture F;
    F.Form.Show();
    F.EnableScaling();
    F.Form.SeriesHorizCur_UIEdit->setText("-");
    QCOMPARE(F.Form.SeriesHorizCur_UIEdit->text(), QString("-"));
    QCOMPARE(F.Form.GetSeriesScaling(0)->HorizCur, 0.0);
    F.Form.SeriesHorizCur_UIEdit->setText("-5");
    QCOMPARE(F.Form.GetSeriesScaling(0)->HorizCur, -5.0);
    // The horizontal bar holds the shift as it is, -5 for -5, whereas the scale and offset bars
    // hold negated values.
    QCOMPARE(F.Form.SeriesHoriz_UIScrollBar->Position(), -5);
    F.Form.SeriesHorizCur_UIEdit->setText("1-");
    QCOMPARE(F.Form.SeriesHorizCur_UIEdit->text(), QString("-5")); // restored
    QCOMPARE(F.Form.GetSeriesScaling(0)->HorizCur, -5.0);
}

// Changes bounds, decimal places and current values first, so that the test can show which of them
// the button leaves alone. Scale, offset and shift go back to 1, 0 and 0; the offset maximum of
// 500, the scale maximum of 100 and the one decimal place stay.
void TestChartProperties::setDefaults_resetsCurrentValuesOnly()
{
    TFixture F;
    F.Form.Show();
    F.EnableScaling();
    F.Form.SeriesMultiplier_UIRadioGroup->Button(1)->click();
    F.Form.SeriesScaleCur_UIEdit->setText("2");
    F.Form.SeriesOffsetCur_UIEdit->setText("10");
    F.Form.SeriesOffsetMax_UIEdit->setText("500");
    F.Form.SeriesHorizCur_UIEdit->setText("5");
    F.Notified = 0;
    F.Form.SeriesSetDefaults_UIButton->click();
    const TSeriesScaling &S = *F.Form.GetSeriesScaling(0);
    QCOMPARE(S.ScaleCur, 1.0);
    QCOMPARE(S.OffsetCur, 0.0);
    QCOMPARE(S.HorizCur, 0.0);
    QCOMPARE(S.OffsetMax, 500.0);
    QCOMPARE(S.ScaleMax, 100.0);
    QCOMPARE(S.Decimals, 1);
    QVERIFY(S.EnableScaling);
    QCOMPARE(F.Form.SeriesScaleCur_UIEdit->text(), QString("1"));
    QCOMPARE(F.Form.SeriesOffsetCur_UIEdit->text(), QString("0"));
    // Three values were reset by the click, but it notifies once, not once for each value.
    QCOMPARE(F.Notified, 1);
}

// Each series has a record of its own. Row 1 gets scaling, one decimal place and an offset of 42;
// row 0 must still show the defaults, and going back must bring the texts, the radio button and
// the enabled state of row 1 back from its record.
void TestChartProperties::selectingASeries_showsItsOwnRecord()
{
    TFixture F;
    F.Form.Show();
    F.Form.Series_UIListBox->setCurrentRow(1); // as the user's click
    F.EnableScaling();
    F.Form.SeriesMultiplier_UIRadioGroup->Button(1)->click();
    F.Form.SeriesOffsetCur_UIEdit->setText("42");
    F.Notified = 0;

    F.Form.Series_UIListBox->setCurrentRow(0);
    QCOMPARE(F.EditTexts(), (QStringList{"1000", "-1000", "0", "10", "0.01", "1", "1000", "-1000", "0"}));
    QVERIFY(!F.Form.SeriesEnableScaling_UICheckBox->isChecked());
    QVERIFY(!F.Form.SeriesOffsetCur_UIEdit->isEnabled());
    QCOMPARE(F.Form.SeriesMultiplier_UIRadioGroup->ItemIndex(), 2);
    QCOMPARE(F.Notified, 1); // the series' scaling flag differs: it is refilled without

    F.Form.Series_UIListBox->setCurrentRow(1);
    QCOMPARE(F.Form.SeriesOffsetCur_UIEdit->text(), QString("42"));
    QCOMPARE(F.Form.SeriesScaleMax_UIEdit->text(), QString("100"));
    QCOMPARE(F.Form.SeriesMultiplier_UIRadioGroup->ItemIndex(), 1);
    QVERIFY(F.Form.SeriesOffsetCur_UIEdit->isEnabled());
}

// Hiding and showing again must not build the records anew: the count stays at three, and both the
// chosen row and its offset of 7 survive.
void TestChartProperties::secondShow_keepsState()
{
    TFixture F;
    F.Form.Show();
    F.Form.Series_UIListBox->setCurrentRow(2);
    F.EnableScaling();
    F.Form.SeriesOffsetCur_UIEdit->setText("7");
    F.Form.hide();
    F.Form.Show();
    QCOMPARE(F.Form.Series_UIListBox->ItemIndex(), 2);
    QCOMPARE(F.Form.SeriesOffsetCur_UIEdit->text(), QString("7"));
    QCOMPARE(F.Form.ScalingCount(), 3);
    QCOMPARE(F.Form.GetSeriesScaling(2)->OffsetCur, 7.0);
}

// A typed bound is applied only if the minimum stays below the maximum. A minimum of 2000 against
// a maximum of 1000 leaves the record and the bar as they were and turns both edits of that range
// red, but not those of the other ranges. The next valid text clears the colour.
void TestChartProperties::minAboveMax_marksRangeRedAndKeepsLastValid()
{
    TFixture F;
    F.Form.Show();
    F.EnableScaling();
    F.Form.SeriesOffsetMin_UIEdit->setText("2000");
    const TSeriesScaling &S = *F.Form.GetSeriesScaling(0);
    QCOMPARE(S.OffsetMin, -1000.0);
    QCOMPARE(S.OffsetMax, 1000.0);
    // The offset bar is negated, so its maximum is the offset minimum with the sign turned: 1000
    // for -1000, and 500 once the minimum is -500.
    QCOMPARE(F.Form.SeriesOffset_UIScrollBar->maximum(), 1000);
    QVERIFY(IsRed(F.Form.SeriesOffsetMin_UIEdit));
    QVERIFY(IsRed(F.Form.SeriesOffsetMax_UIEdit));
    QVERIFY(!IsRed(F.Form.SeriesScaleMin_UIEdit));
    QCOMPARE(F.Form.SeriesOffsetMin_UIEdit->text(), QString("2000")); // the typed text stays

    F.Form.SeriesOffsetMin_UIEdit->setText("-500");
    QCOMPARE(S.OffsetMin, -500.0);
    QCOMPARE(F.Form.SeriesOffset_UIScrollBar->maximum(), 500);
    QVERIFY(!IsRed(F.Form.SeriesOffsetMin_UIEdit));
    QVERIFY(!IsRed(F.Form.SeriesOffsetMax_UIEdit));

    // A bound no scroll bar can hold is refused the same way.
    F.Form.SeriesHorizMax_UIEdit->setText("99999999999");
    // Qt's scroll bars count in int, which ends at 2147483647, so 99999999999 has no position on
    // one and the former maximum of 1000 remains.
    QCOMPARE(S.HorizMax, 1000.0);
    QVERIFY(IsRed(F.Form.SeriesHorizMax_UIEdit));
}

// These controls write straight to the series in the model, without the notification that a change
// of scaling sends. The axis buttons are left and right in the vertical group, top and bottom in
// the horizontal one, so button 0 of the second group means the top axis.
void TestChartProperties::valuesMarkersAndAxes_actOnTheSeries()
{
    TFixture F;
    F.Form.Show();
    F.Form.Series_UIListBox->setCurrentRow(1);
    // Choosing another row may have notified already; only the clicks below are to be counted.
    F.Notified = 0;
    TLineSeries *B = F.View.Model().Series(1);
    F.Form.SeriesValues_UICheckBox->click();
    F.Form.SeriesMarkers_UICheckBox->click();
    QVERIFY(B->MarksVisible());
    QVERIFY(B->PointerVisible());
    QVERIFY(F.Form.GetSeriesScaling(1)->ShowValues);
    F.Form.RadioGroup_SeriesVertAxis->Button(1)->click();
    F.Form.RadioGroup_SeriesHorizAxis->Button(0)->click();
    QCOMPARE(B->VertAxis(), aRightAxis);
    QCOMPARE(B->HorizAxis(), aTopAxis);
    QCOMPARE(F.Notified, 0);
    F.Form.Series_UIListBox->setCurrentRow(0);
    QVERIFY(!F.Form.SeriesValues_UICheckBox->isChecked());
    QCOMPARE(F.Form.RadioGroup_SeriesVertAxis->ItemIndex(), 0);
    QVERIFY(B->MarksVisible()); // switching rows leaves the other series as it is
}

// The filters judge one character at a time and not the text it leads to. That is why "1..-" gets
// through the real filter although it is no number; the reading of the text has to deal with that
// later.
void TestChartProperties::keyFilters_data()
{
    QTest::addColumn<bool>("real");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer: digits and minus") << false << "-12"
                                               << "-12";
    QTest::newRow("integer: letter, comma, point refused") << false << "1a,.2"
                                                           << "12";
    // The keys give "1", "12", then "1" after the backspace, then "13". A filter that let only
    // digits and the minus sign pass would block the backspace too and leave "123".
    QTest::newRow("integer: backspace passes") << false << "12\b3"
                                               << "13";
    QTest::newRow("real: point passes") << true << "1.5"
                                        << "1.5";
    QTest::newRow("real: several points pass") << true << "1..-"
                                               << "1..-";
    QTest::newRow("real: letter and comma refused") << true << "a,1"
                                                    << "1";
    QTest::newRow("real: exponent passes") << true << "1e-3"
                                           << "1e-3";
    QTest::newRow("integer: exponent refused") << false << "1e-3"
                                               << "1-3";
}

void TestChartProperties::keyFilters()
{
    QFETCH(bool, real);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    TqxEdit Edit;
    // The two handlers are used without a form, on an edit of its own, so nothing but the filter
    // decides what arrives in the text.
    Edit.OnKeyPress =
        real ? &TqxChartProperties_Form::Real_UIEditKeyPress : &TqxChartProperties_Form::Integer_UIEditKeyPress;
    for (QChar C : typed) {
        // Backspace goes as a key press of its own, since it has to act as a key and not as a
        // character to insert.
        if (C == '\b')
            QTest::keyClick(&Edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(&Edit, QString(C));
    }
    QCOMPARE(Edit.text(), text);
}

// 0.25, 0.75 and 0.125 are exact in binary, so they are true ties, and they go to the even digit:
// 0.2, 0.8 and 0.12. With no decimal places the fraction is cut off towards zero instead, 1.99 to
// 1 and -1.99 to -1. Trailing zeros are not written, so 1000 stays "1000".
void TestChartProperties::setEditRounded_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.25 at 1") << 1 << 0.25 << "0.2";
    QTest::newRow("0.75 at 1") << 1 << 0.75 << "0.8";
    QTest::newRow("0.125 at 2") << 2 << 0.125 << "0.12";
    QTest::newRow("1.99 at 0") << 0 << 1.99 << "1";
    QTest::newRow("-1.99 at 0") << 0 << -1.99 << "-1";
    QTest::newRow("1000 at 2") << 2 << 1000.0 << "1000";
}

// SetEditRounded takes the decimal places from the form's selected series, which is why a shown
// dialog and a click on the multiplier are needed even though the edit under test is a separate
// one.
void TestChartProperties::setEditRounded()
{
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(QString, text);
    TFixture F;
    F.Form.Show();
    F.EnableScaling();
    F.Form.SeriesMultiplier_UIRadioGroup->Button(decimals)->click();
    TqxEdit Edit;
    F.Form.SetEditRounded(&Edit, value);
    QCOMPARE(Edit.text(), text);
    // SetEditFloat does not round to the chosen places: 0.1 appears as "0.1" even in the rows with
    // none.
    F.Form.SetEditFloat(&Edit, 0.1);
    QCOMPARE(Edit.text(), QString("0.1"));
}

// Each row gives a text, the value a variable of 3 holds after ReadEditFloat, the text the edit
// then shows, and the result of ReadEditFloatOr with 9 to fall back on. The two differ for "." and
// "0.": the first method treats them as unfinished and keeps 3, the second reads them as 0.
void TestChartProperties::readEditFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("orValue");
    QTest::newRow("empty") << "" << 3.0 << "" << 9.0;
    QTest::newRow("minus") << "-" << 3.0 << "-" << 9.0;
    QTest::newRow("point") << "." << 3.0 << "." << 0.0;
    QTest::newRow("zero point") << "0." << 3.0 << "0." << 0.0;
    QTest::newRow("number") << "-5" << -5.0 << "-5" << -5.0;
    // Nothing typed after "1-" can make it a number, so ReadEditFloat writes the kept value 3 into
    // the edit. The unfinished texts "-" and "1e" are left standing.
    QTest::newRow("not a number") << "1-" << 3.0 << "3" << 9.0;
    QTest::newRow("exponent mark") << "1e" << 3.0 << "1e" << 9.0;
    QTest::newRow("exponent sign") << "2.5E-" << 3.0 << "2.5E-" << 9.0;
    QTest::newRow("exponent") << "1e-3" << 0.001 << "1e-3" << 0.001;
    QTest::newRow("two exponents") << "1e2e" << 3.0 << "3" << 9.0;
}

// ReadEditFloatOr is called first because it must leave the edit untouched; the check of the text
// after it also makes sure that ReadEditFloat starts from the row's own text.
void TestChartProperties::readEditFloat()
{
    QFETCH(QString, text);
    QFETCH(double, field);
    QFETCH(QString, shown);
    QFETCH(double, orValue);
    TqxChartProperties_Form Form;
    TqxEdit Edit;
    Edit.setText(text);
    QCOMPARE(Form.ReadEditFloatOr(&Edit, 9.0), orValue);
    QCOMPARE(Edit.text(), text);
    double Field = 3.0;
    Form.ReadEditFloat(&Edit, Field);
    QCOMPARE(Field, field);
    QCOMPARE(Edit.text(), shown);
}

// ---------------------------------------------------------------- Axes page

void TestChartProperties::axesFirstShow_showsLeftAxisAutomatic()
{
    TAxesFixture F;
    F.Form.Show();
    QCOMPARE(F.Form.PageControl1->tabText(0), QString("Series"));
    QCOMPARE(F.Form.PageControl1->tabText(1), QString("General"));
    QCOMPARE(F.Form.PageControl1->tabText(2), QString("Axes"));
    QCOMPARE(F.Form.RadioGroup_Axis->ItemIndex(), 0);
    // Compares addresses: the dialog works on the axis object of the model itself and not on a
    // copy.
    QCOMPARE(F.Form.SelectedAxis(), &F.Left());
    QVERIFY(F.Form.CheckBox_AxisAutomatic->isChecked());
    QVERIFY(!F.Form.AxesMinimum_UIEdit->isEnabled());
    QVERIFY(!F.Form.AxesMaximum_UIEdit->isEnabled());
    QCOMPARE(F.Form.AxisLabel_UIEdit->text(), QString("Left title"));
    QCOMPARE(F.Form.AxesMinimum_UIEdit->text(), QString("0"));
    QCOMPARE(F.Form.AxesMaximum_UIEdit->text(), QString("100"));
    QVERIFY(!F.Form.CheckBox_AxisLog->isChecked());
    QVERIFY(!F.Form.CheckBox_AxisInvert->isChecked());
    QVERIFY(F.Form.CheckBox_AxisDisplayGrid->isChecked());
    QVERIFY(!F.Warned());
    QVERIFY(F.Left().Automatic());
    QVERIFY(F.Form.Panel3->isHidden());
}

// Unticking fixes the axis at the range it has at that moment, so the picture does not jump; the
// edits can be used only while the range is fixed. A second click hands the range back to the
// series and disables the edits again.
void TestChartProperties::axesAutomatic_enablesRangeEdits()
{
    TAxesFixture F;
    F.Form.Show();
    F.Form.CheckBox_AxisAutomatic->click();
    QVERIFY(F.Form.AxesMinimum_UIEdit->isEnabled());
    QVERIFY(F.Form.AxesMaximum_UIEdit->isEnabled());
    QVERIFY(!F.Left().Automatic());
    QCOMPARE(F.Left().Minimum(), 0.0); // the range shown is kept
    QCOMPARE(F.Left().Maximum(), 100.0);
    F.Form.CheckBox_AxisAutomatic->click();
    QVERIFY(!F.Form.AxesMinimum_UIEdit->isEnabled());
    QVERIFY(!F.Form.AxesMaximum_UIEdit->isEnabled());
    QVERIFY(F.Left().Automatic());
}

// Every row starts from a fixed range of 0 to 100 and changes one end. The lo and hi columns are
// the range of the axis afterwards: the old one where the text is refused or is no number. Equal
// ends are refused just like crossed ones.
void TestChartProperties::axesRangeText_data()
{
    QTest::addColumn<bool>("minimum");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<bool>("warned");
    QTest::newRow("min above max") << true << "150" << 0.0 << 100.0 << true;
    QTest::newRow("min equal to max") << true << "100" << 0.0 << 100.0 << true;
    QTest::newRow("min inside") << true << "50" << 50.0 << 100.0 << false;
    QTest::newRow("min negative") << true << "-20" << -20.0 << 100.0 << false;
    // Without a number there is nothing to compare, so the range stays and no warning appears. On
    // the Series page the same text would be replaced; here it stays in the edit.
    QTest::newRow("min not a number") << true << "1-" << 0.0 << 100.0 << false;
    QTest::newRow("min empty") << true << "" << 0.0 << 100.0 << false;
    QTest::newRow("max below min") << false << "-3" << 0.0 << 100.0 << true;
    QTest::newRow("max equal to min") << false << "0" << 0.0 << 100.0 << true;
    // The point reads as 0, as in ReadEditFloatOr, and a maximum of 0 equals the minimum. So it is
    // warned about, unlike an empty text.
    QTest::newRow("max lone point reads as 0") << false << "." << 0.0 << 100.0 << true;
    QTest::newRow("max above") << false << "250" << 0.0 << 250.0 << false;
    QTest::newRow("max in exponent form") << false << "1e3" << 0.0 << 1000.0 << false;
}

void TestChartProperties::axesRangeText()
{
    QFETCH(bool, minimum);
    QFETCH(QString, text);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(bool, warned);
    TAxesFixture F;
    F.Form.Show();
    F.Form.CheckBox_AxisAutomatic->click(); // the range 0 to 100 is now fixed
    TqxEdit *Edit = minimum ? F.Form.AxesMinimum_UIEdit : F.Form.AxesMaximum_UIEdit;
    Edit->setText(text); // pasted at once
    QCOMPARE(F.Left().Minimum(), lo);
    QCOMPARE(F.Left().Maximum(), hi);
    QCOMPARE(F.Warned(), warned);
    QCOMPARE(IsRed(F.Form.AxesMinimum_UIEdit), warned);
    QCOMPARE(IsRed(F.Form.AxesMaximum_UIEdit), warned);
    QCOMPARE(Edit->text(), text); // the edit keeps what was put in
}

// The axis follows the last valid text while the edit may show another one. At the end the minimum
// edit still holds "150", which the new maximum of 200 would allow, yet the axis keeps 15, because
// a change in one edit applies that edit alone.
void TestChartProperties::axesMinimum_pastedThenValid_andKeyByKey()
{
    TAxesFixture F;
    F.Form.Show();
    F.Form.CheckBox_AxisAutomatic->click();
    F.Form.AxesMinimum_UIEdit->setText("150");
    QVERIFY(F.Warned());
    QCOMPARE(F.Left().Minimum(), 0.0);
    F.Form.AxesMinimum_UIEdit->setText("50");
    QVERIFY(!F.Warned());
    QVERIFY(!IsRed(F.Form.AxesMinimum_UIEdit));
    QCOMPARE(F.Left().Minimum(), 50.0);

    // Typed key by key, each text that is valid is applied at once.
    F.Form.AxesMinimum_UIEdit->selectAll();
    // The key replaces the selected "50". From here the texts are "1", "15" and "150", and the
    // first two are below the maximum of 100 and move the axis.
    QTest::keyClicks(F.Form.AxesMinimum_UIEdit, "1");
    QCOMPARE(F.Left().Minimum(), 1.0);
    QTest::keyClicks(F.Form.AxesMinimum_UIEdit, "5");
    QCOMPARE(F.Left().Minimum(), 15.0);
    QTest::keyClicks(F.Form.AxesMinimum_UIEdit, "0"); // 150: above the maximum
    QCOMPARE(F.Left().Minimum(), 15.0);
    QVERIFY(F.Warned());
    // A valid maximum clears the warning too.
    F.Form.AxesMaximum_UIEdit->setText("200");
    QVERIFY(!F.Warned());
    QCOMPARE(F.Left().Maximum(), 200.0);
    QCOMPARE(F.Left().Minimum(), 15.0); // the minimum edit is not read again
}

// A logarithmic axis needs a range above 0. A lower end of 0 or less becomes 1, and an upper end
// not above the lower one becomes ten times the lower: -5 to 0.5 gives 1 to 10, and 5 to 5 gives 5
// to 50. Ranges that fit already, such as 2 to 50, are kept. The automatic row does not use lo and
// hi.
void TestChartProperties::axesLog_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("logLo");
    QTest::addColumn<double>("logHi");
    QTest::newRow("-5 to 0.5") << true << -5.0 << 0.5 << 1.0 << 10.0;
    QTest::newRow("0 to 300") << true << 0.0 << 300.0 << 1.0 << 300.0;
    QTest::newRow("2 to 50 kept") << true << 2.0 << 50.0 << 2.0 << 50.0;
    QTest::newRow("5 to 5") << true << 5.0 << 5.0 << 5.0 << 50.0;
    QTest::newRow("automatic over 0 to 100") << false << 0.0 << 0.0 << 1.0 << 100.0;
}

// Ticking the box also ends the automatic range, since the corrected range is set as a fixed one.
// Unticking does not bring the former range back: the row that began at -5 to 0.5 stays at 1 to
// 10.
void TestChartProperties::axesLog()
{
    QFETCH(bool, fixed);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, logLo);
    QFETCH(double, logHi);
    TAxesFixture F;
    if (fixed)
        QVERIFY(F.Left().SetMinMax(lo, hi));
    F.Form.Show();
    F.Form.CheckBox_AxisLog->click();
    QVERIFY(F.Left().Logarithmic());
    QVERIFY(!F.Left().Automatic());
    QCOMPARE(F.Left().Minimum(), logLo);
    QCOMPARE(F.Left().Maximum(), logHi);
    // Unticking changes the scale only.
    F.Form.CheckBox_AxisLog->click();
    QVERIFY(!F.Left().Logarithmic());
    QCOMPARE(F.Left().Minimum(), logLo);
    QCOMPARE(F.Left().Maximum(), logHi);
}

// Gives the top axis settings that differ from the left axis in every control of the page, so a
// control that is not reloaded shows up. The loading sets check boxes and edits whose handlers
// write to the selected axis, hence the checks that neither axis was altered by it.
void TestChartProperties::axesChoosingTop_loadsTopAxis()
{
    TAxesFixture F;
    TChartAxis &Top = F.View.Model().TopAxis();
    Top.SetInverted(true);
    Top.SetGridVisible(false);
    Top.SetTitleCaption("Top title");
    QVERIFY(Top.SetMinMax(10, 20));
    F.Form.Show();
    F.Form.RadioGroup_Axis->Button(2)->click();
    QCOMPARE(F.Form.SelectedAxis(), &Top);
    QVERIFY(F.Form.CheckBox_AxisInvert->isChecked());
    QVERIFY(!F.Form.CheckBox_AxisDisplayGrid->isChecked());
    QVERIFY(!F.Form.CheckBox_AxisLog->isChecked());
    QVERIFY(!F.Form.CheckBox_AxisAutomatic->isChecked());
    QVERIFY(F.Form.AxesMinimum_UIEdit->isEnabled());
    QCOMPARE(F.Form.AxisLabel_UIEdit->text(), QString("Top title"));
    QCOMPARE(F.Form.AxesMinimum_UIEdit->text(), QString("10"));
    QCOMPARE(F.Form.AxesMaximum_UIEdit->text(), QString("20"));
    QVERIFY(!F.Warned());
    // Loading gave the top axis nothing new, and the left axis kept its own flags.
    QVERIFY(Top.Inverted());
    QCOMPARE(Top.Minimum(), 10.0);
    QVERIFY(!F.Left().Inverted());

    // Going back must restore the left axis in full, including the automatic range with its
    // disabled edits.
    F.Form.RadioGroup_Axis->Button(0)->click();
    QVERIFY(!F.Form.CheckBox_AxisInvert->isChecked());
    QVERIFY(F.Form.CheckBox_AxisAutomatic->isChecked());
    QVERIFY(!F.Form.AxesMinimum_UIEdit->isEnabled());
    QCOMPARE(F.Form.AxisLabel_UIEdit->text(), QString("Left title"));
    QCOMPARE(F.Form.AxesMaximum_UIEdit->text(), QString("100"));

    // The flags go to the chosen axis.
    F.Form.CheckBox_AxisInvert->click();
    F.Form.CheckBox_AxisDisplayGrid->click();
    QVERIFY(F.Left().Inverted());
    QVERIFY(!F.Left().GridVisible());
    QVERIFY(Top.Inverted());
}

// The choice of an axis also rereads the axis groups of the Series page from the selected series.
// The axes are changed behind the dialog's back here, and the refresh must show them without
// writing the old choice back to the series.
void TestChartProperties::axesChoice_seriesAxisGroupsFollowSelectedSeries()
{
    TAxesFixture F;
    F.Form.Show();
    QCOMPARE(F.Form.RadioGroup_SeriesVertAxis->ItemIndex(), 0);
    QCOMPARE(F.Form.RadioGroup_SeriesHorizAxis->ItemIndex(), 1);
    TLineSeries *Low = F.View.Model().Series(0);
    Low->SetVertAxis(aRightAxis); // moved elsewhere than on the Series page
    Low->SetHorizAxis(aTopAxis);
    F.Form.RadioGroup_Axis->Button(1)->click();
    QCOMPARE(F.Form.RadioGroup_SeriesVertAxis->ItemIndex(), 1);
    QCOMPARE(F.Form.RadioGroup_SeriesHorizAxis->ItemIndex(), 0);
    QCOMPARE(Low->VertAxis(), aRightAxis);
    QCOMPARE(Low->HorizAxis(), aTopAxis);
    // The right axis now carries both "Low" with 0 to 40 and "Right" with -7 to 7, so its lower
    // end is still -7.
    QCOMPARE(F.Form.AxesMinimum_UIEdit->text(), QString("-7"));
}

// The axis title follows each single change of the text, with no Return or change of focus needed,
// and an emptied field gives an empty title.
void TestChartProperties::axesTitle_everyChangeGoesToTheAxis()
{
    TAxesFixture F;
    F.Form.Show();
    F.Form.AxisLabel_UIEdit->clear();
    QCOMPARE(F.Left().TitleCaption(), std::string());
    QTest::keyClicks(F.Form.AxisLabel_UIEdit, "CO");
    QCOMPARE(F.Left().TitleCaption(), std::string("CO"));
    QTest::keyClicks(F.Form.AxisLabel_UIEdit, "2");
    QCOMPARE(F.Left().TitleCaption(), std::string("CO2"));
}

// Only the first Show loads the axis into the page. A title changed while the dialog was hidden is
// therefore not seen on the next Show, but it is once another axis has been chosen and the left
// one again.
void TestChartProperties::axesLaterShow_doesNotReload()
{
    TAxesFixture F;
    F.Form.Show();
    F.Form.hide();
    F.Left().SetTitleCaption("Changed meanwhile");
    F.Form.Show();
    QCOMPARE(F.Form.AxisLabel_UIEdit->text(), QString("Left title"));
    F.Form.RadioGroup_Axis->Button(3)->click();
    F.Form.RadioGroup_Axis->Button(0)->click();
    QCOMPARE(F.Form.AxisLabel_UIEdit->text(), QString("Changed meanwhile"));
}

void TestChartProperties::fontButtons_applyOnlyAConfirmedFont_data()
{
    QTest::addColumn<bool>("axis");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("axis title, confirmed") << true << true;
    QTest::newRow("axis title, cancelled") << true << false;
    QTest::newRow("chart title, confirmed") << false << true;
    QTest::newRow("chart title, cancelled") << false << false;
}

void TestChartProperties::fontButtons_applyOnlyAConfirmedFont()
{
    QFETCH(bool, axis);
    QFETCH(bool, confirmed);
    // Made before the fixture, so the scripted dialogs are in place for as long as the form
    // exists.
    TDialogsScope D;
    TAxesFixture F;
    F.Form.Show();
    TChartFont Chosen;
    Chosen.Name = "Courier";
    Chosen.Size = 20;
    Chosen.Italic = true;
    // An empty optional stands for a cancelled dialog. The answer has to be queued before the
    // click, because the click asks for it at once.
    D->FontAnswers.push_back(confirmed ? std::optional<TChartFont>(Chosen) : std::nullopt);
    TChart &M = F.View.Model();
    const TChartFont Before = axis ? M.LeftAxis().TitleFont() : M.Title().Font();
    (axis ? F.Form.AxesLabelFont_UIButton : F.Form.GeneralTitleFont_UIButton)->click();
    const TChartFont After = axis ? M.LeftAxis().TitleFont() : M.Title().Font();
    QVERIFY(After == (confirmed ? Chosen : Before));
    // The answer was used up, so the button did open the font dialog. Without this check the
    // cancelled rows would pass even if the click did nothing.
    QVERIFY(D->FontAnswers.empty());
    QVERIFY(D->Errors.empty());
}

// ---------------------------------------------------------------- General page

void TestChartProperties::generalShow_refreshesMemoEveryTime()
{
    TAxesFixture F;
    QCOMPARE(F.Form.GeneralTitle_UIMemo->toPlainText(), QString("GeneralTitle_UIMemo"));
    F.ShowPage(F.Form.TabSheet_General);
    // The memo ends each line with a line break, the last one too. Filling it must not write back
    // to the title, or the break could add an empty line there; the next check looks for that.
    QCOMPARE(F.Form.GeneralTitle_UIMemo->toPlainText(), QString("Vostok\n"));
    QCOMPARE(F.View.Model().Title().Lines(), std::vector<std::string>{"Vostok"});

    F.Form.hide();
    F.View.Model().Title().SetLines({"Changed", "meanwhile"});
    F.Form.Show(); // opens on the General page again
    QCOMPARE(F.Form.GeneralTitle_UIMemo->toPlainText(), QString("Changed\nmeanwhile\n"));

    F.Form.PageControl1->setCurrentWidget(F.Form.TabSheet_Series);
    F.View.Model().Title().SetLines({"Third"});
    F.Form.PageControl1->setCurrentWidget(F.Form.TabSheet_General);
    QCOMPARE(F.Form.GeneralTitle_UIMemo->toPlainText(), QString("Third\n"));
}

void TestChartProperties::generalMemo_twoLinesAtOnceAndEmpty()
{
    TAxesFixture F;
    F.ShowPage(F.Form.TabSheet_General);
    QCOMPARE(F.DrawnTitle(), QString("Vostok"));
    QPlainTextEdit *Memo = F.Form.GeneralTitle_UIMemo;
    // The text ends in a line break, so the end is the start of an empty second line. "D"
    // therefore becomes a line of its own, and the title is two lines after one key.
    Memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(Memo, "D");
    QCOMPARE(F.View.Model().Title().Lines(), (std::vector<std::string>{"Vostok", "D"}));
    QCOMPARE(F.DrawnTitle(), QString("Vostok\nD"));
    QTest::keyClicks(Memo, "ome C");
    QCOMPARE(F.DrawnTitle(), QString("Vostok\nDome C"));

    Memo->clear();
    // An empty memo means no lines at all and not one empty line, so that the view draws no title
    // row.
    QVERIFY(F.View.Model().Title().Lines().empty());
    QCOMPARE(F.DrawnTitle(), QString());
}

void TestChartProperties::generalParameterButtons_neverVisible()
{
    TAxesFixture F;
    F.ShowPage(F.Form.TabSheet_General);
    QVERIFY(F.Form.Button3->isVisible());
    QVERIFY(!F.Form.Save_ini_UIButton->isVisible());
    QVERIFY(!F.Form.Read_ini_UIButton->isVisible());
    QCOMPARE(F.Form.Save_ini_UIButton->text(), QString("Save Parameters..."));
    // Shows the buttons by force, to prove that each Show hides them again and that they are not
    // merely hidden once at the start.
    F.Form.Save_ini_UIButton->setVisible(true);
    F.Form.Read_ini_UIButton->setVisible(true);
    F.Form.hide();
    F.Form.Show();
    QVERIFY(!F.Form.Save_ini_UIButton->isVisible());
    QVERIFY(!F.Form.Read_ini_UIButton->isVisible());
}

// Item 0 saves the chart, item 1 the whole window. The magic column is how the file's contents
// must begin, so a picture in the wrong format under the right name fails. Upper and mixed case in
// the names show that the extension is compared without regard to case.
void TestChartProperties::generalSave_writesByExtension_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    const QByteArray Jpeg("\xFF\xD8\xFF"), Bmp("BM"), Png("\x89PNG"), Pdf("%PDF"), Svg("<?xml");
    QTest::newRow("graph .JPG") << 0 << "chart.JPG" << Jpeg;
    QTest::newRow("graph .jpeg") << 0 << "chart.jpeg" << Jpeg;
    QTest::newRow("graph .bmp") << 0 << "chart.bmp" << Bmp;
    QTest::newRow("graph .Png") << 0 << "chart.Png" << Png;
    QTest::newRow("graph .pdf") << 0 << "chart.pdf" << Pdf;
    QTest::newRow("graph .SVG") << 0 << "chart.SVG" << Svg;
    QTest::newRow("application .jpeg") << 1 << "window.jpeg" << Jpeg;
    QTest::newRow("application .BMP") << 1 << "window.BMP" << Bmp;
    QTest::newRow("application .png") << 1 << "window.png" << Png;
    QTest::newRow("application .pdf") << 1 << "window.pdf" << Pdf;
    QTest::newRow("application .svg") << 1 << "window.svg" << Svg;
}

void TestChartProperties::generalSave_writesByExtension()
{
    QFETCH(int, item);
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    TDialogsScope D;
    TAxesFixture F;
    QTemporaryDir Dir;
    F.ShowPage(F.Form.TabSheet_General);
    F.Form.GeneralImageSelect_UIRadioGroup->SetItemIndex(item);
    const QString Path = Dir.filePath(name);
    testutil::WriteFile(Path, "an older file of that name"); // replaced when the user says so
    // The click asks for the name first and then, because a file of that name exists, whether to
    // replace it. Both answers must be waiting.
    D->SaveAnswers.push_back(Path.toStdString());
    D->YesNoAnswers.push_back(true);
    F.Form.Button3->click();
    QVERIFY2(D->Errors.empty(), D->Errors.empty() ? "" : D->Errors.front().c_str());
    QCOMPARE(D->QuestionCaptions, std::vector<std::string>{"Confirm"});
    QCOMPARE(D->Questions,
             std::vector<std::string>{Path.toStdString() + " already exists.\nDo you want to replace it?"});
    const std::string Bytes = testutil::ReadFile(Path);
    QVERIFY(QByteArray::fromStdString(Bytes).startsWith(magic));
    QCOMPARE(QDir(Dir.path()).entryList(QDir::Files), QStringList{name}); // no temporary left
    const QImage Written(Path);
    // The size is compared only where Qt could load the file as an image. SVG is left out by name,
    // because an image plugin may load it as well.
    if (!Written.isNull() && !name.endsWith("svg", Qt::CaseInsensitive)) {
        const QSize Expected = item == 0 ? F.View.size() : F.Window.size();
        QCOMPARE(Written.size(), Expected); // the offscreen screen has a pixel ratio of 1
    }
}

void TestChartProperties::generalSave_refusedNameWritesNothing_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unsupported"); // else: the folder is missing
    QTest::newRow("unsupported extension") << 0 << "chart.gif" << true;
    QTest::newRow("unsupported, application") << 1 << "window.tiff" << true;
    QTest::newRow("no extension") << 0 << "chart" << true;
    // The dot belongs to the folder and not to the file, so the name counts as having no
    // extension. Looking for the last dot in the whole path would get this wrong.
    QTest::newRow("dot only in the folder name") << 0 << "figs.v2/chart" << true;
    QTest::newRow("trailing dot") << 1 << "chart." << true;
    QTest::newRow("missing folder, jpg") << 0 << "missing/chart.jpg" << false;
    QTest::newRow("missing folder, bmp") << 0 << "missing/chart.bmp" << false;
    QTest::newRow("missing folder, pdf") << 0 << "missing/chart.pdf" << false;
    QTest::newRow("missing folder, svg") << 0 << "missing/chart.svg" << false;
    QTest::newRow("missing folder, application png") << 1 << "missing/window.png" << false;
    QTest::newRow("missing folder, application pdf") << 1 << "missing/window.pdf" << false;
}

// A refused name must give exactly one error and leave the folder as it was. For an unsupported
// extension a file of that name is put there first, to show that its contents survive; for a
// missing folder none can be, and the folder must not be created either.
void TestChartProperties::generalSave_refusedNameWritesNothing()
{
    QFETCH(int, item);
    QFETCH(QString, name);
    QFETCH(bool, unsupported);
    TDialogsScope D;
    TAxesFixture F;
    QTemporaryDir Dir;
    QDir(Dir.path()).mkpath("figs.v2");
    const QString Path = Dir.filePath(name);
    const std::string Old = "an older file of that name\r\n";
    if (unsupported)
        testutil::WriteFile(Path, Old);
    // Taken before the click and compared after it, so that a leftover temporary file or a newly
    // made folder is noticed.
    const QStringList Before = QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    F.ShowPage(F.Form.TabSheet_General);
    F.Form.GeneralImageSelect_UIRadioGroup->SetItemIndex(item);
    D->SaveAnswers.push_back(Path.toStdString());
    F.Form.Button3->click();

    QCOMPARE(D->Errors.size(), std::size_t(1));
    const QString Message = QString::fromStdString(D->Errors.front());
    if (unsupported) {
        QVERIFY2(Message.contains(Path), qPrintable(Message));
        QVERIFY2(Message.contains(".jpg, .jpeg, .bmp, .png, .pdf, .svg"), qPrintable(Message));
        QCOMPARE(testutil::ReadFile(Path), Old);
    } else {
        QCOMPARE(Message, "Cannot create file " + Path + ": its folder does not exist");
        QVERIFY(!QFileInfo::exists(Path));
    }
    QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), Before);

    // The dialog stays usable.
    D->SaveAnswers.push_back(Dir.filePath("after.png").toStdString());
    F.Form.Button3->click();
    // Still the one error from before: the second save added none.
    QCOMPARE(D->Errors.size(), std::size_t(1));
    QVERIFY(QFileInfo::exists(Dir.filePath("after.png")));
}

void TestChartProperties::generalSave_cancelWritesNothing()
{
    TDialogsScope D;
    TAxesFixture F;
    F.ShowPage(F.Form.TabSheet_General);
    D->SaveAnswers.push_back(std::nullopt);
    F.Form.Button3->click();
    // The scripted cancel was taken, so the save dialog did open and the absence of errors means
    // something.
    QVERIFY(D->SaveAnswers.empty());
    QVERIFY(D->Errors.empty());
}

void TestChartProperties::generalSave_asksBeforeReplacing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("answer");
    QTest::newRow("new name: no question") << false << false;
    QTest::newRow("file there, replaced") << true << true;
    QTest::newRow("file there, kept") << true << false;
}

// The question comes only when the file exists. In the row with a new name the queued answer is
// left unused, and the file is written all the same.
void TestChartProperties::generalSave_asksBeforeReplacing()
{
    QFETCH(bool, exists);
    QFETCH(bool, answer);
    TDialogsScope D;
    TAxesFixture F;
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("chart.png");
    const std::string Old = "an older file of that name";
    if (exists)
        testutil::WriteFile(Path, Old);
    F.ShowPage(F.Form.TabSheet_General);
    D->SaveAnswers.push_back(Path.toStdString());
    D->YesNoAnswers.push_back(answer);
    F.Form.Button3->click();
    QVERIFY(D->Errors.empty());
    QCOMPARE(D->Questions.size(), std::size_t(exists ? 1 : 0));
    if (exists)
        QVERIFY2(QString::fromStdString(D->Questions[0]).startsWith(Path + " already exists."),
                 D->Questions[0].c_str());
    const bool Written = !exists || answer;
    if (Written)
        QCOMPARE(QImage(Path).size(), F.View.size());
    else
        QCOMPARE(testutil::ReadFile(Path), Old);
    // Hidden entries are listed as well, so a temporary file with a leading dot would be found,
    // both after a replacement and after a refusal.
    QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"chart.png"});
}

void TestChartProperties::generalSave_addsTheChosenExtension_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("entry"); // the filter entry chosen, 1-based
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // empty: refused
    QTest::addColumn<bool>("exists");     // a file of the written name is there already
    // Both filters: 1 All, 2 .jpg, 3 .jpeg, 4 .bmp, 5 .png, 6 .pdf, 7 .svg; the chart's 8 .csv.
    QTest::newRow("graph, PNG") << 0 << 5 << "fig"
                                << "fig.png" << false;
    QTest::newRow("graph, JPEG .jpeg") << 0 << 3 << "fig"
                                       << "fig.jpeg" << false;
    QTest::newRow("graph, CSV table") << 0 << 8 << "fig"
                                      << "fig.csv" << false;
    // An extension in the typed name wins over the chosen entry: the name stays "fig.pdf", and the
    // contents are checked as PDF and not as SVG.
    QTest::newRow("graph, SVG, a name with its own extension") << 0 << 7 << "fig.pdf"
                                                               << "fig.pdf" << false;
    // The extension has to be added before the dialog looks for an existing file. Otherwise it
    // would look for "fig", find nothing and replace "fig.png" without a word.
    QTest::newRow("graph, PNG, the file with the extension there: asked about it") << 0 << 5 << "fig"
                                                                                   << "fig.png" << true;
    QTest::newRow("application, Bitmaps") << 1 << 4 << "shot"
                                          << "shot.bmp" << false;
    QTest::newRow("application, SVG") << 1 << 7 << "shot"
                                      << "shot.svg" << false;
    QTest::newRow("graph, All: nothing added") << 0 << 1 << "fig" << QString() << false;
    QTest::newRow("application, All: nothing added") << 1 << 1 << "shot" << QString() << false;
}

void TestChartProperties::generalSave_addsTheChosenExtension()
{
    QFETCH(int, item);
    QFETCH(int, entry);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, exists);
    TDialogsScope D;
    TAxesFixture F;
    QTemporaryDir Dir;
    if (exists)
        testutil::WriteFile(Dir.filePath(written), "an older file of that name");
    F.ShowPage(F.Form.TabSheet_General);
    F.Form.GeneralImageSelect_UIRadioGroup->SetItemIndex(item);
    D->SaveAnswers.push_back(Dir.filePath(typed).toStdString());
    D->SaveFilterChoices.push_back(entry);
    D->YesNoAnswers.push_back(true);
    F.Form.Button3->click();
    if (written.isEmpty()) {
        QCOMPARE(D->Errors.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(D->Errors[0])
                     .startsWith("Cannot save " + Dir.filePath(typed) + ": the name has no extension."),
                 D->Errors[0].c_str());
        QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // A refused row ends here, with the folder still empty; the checks below need a written
        // file.
        return;
    }
    QVERIFY2(D->Errors.empty(), D->Errors.empty() ? "" : D->Errors[0].c_str());
    const QString Path = Dir.filePath(written);
    QCOMPARE(D->Questions,
             exists ? std::vector<std::string>{Path.toStdString() + " already exists.\nDo you want to replace it?"}
                    : std::vector<std::string>{});
    // Judged by the suffix of the file that was written, so the contents must fit the name and not
    // just the chosen entry.
    QVERIFY(exporttarget::Whole(QByteArray::fromStdString(testutil::ReadFile(Path)), "." + QFileInfo(Path).suffix()));
    QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{written});
}

void TestChartProperties::generalSave_filterListsEveryFormat_data()
{
    QTest::addColumn<int>("item");
    QTest::newRow("just the graph, with the table") << 0;
    QTest::newRow("full application") << 1;
}

// The filter text is recorded when the dialog opens, so a cancelled save is enough to examine it.
// It consists of pairs of description and pattern, separated by bars, which makes the number of
// parts even.
void TestChartProperties::generalSave_filterListsEveryFormat()
{
    QFETCH(int, item);
    TDialogsScope D;
    TAxesFixture F;
    F.ShowPage(F.Form.TabSheet_General);
    F.Form.GeneralImageSelect_UIRadioGroup->SetItemIndex(item);
    D->SaveAnswers.push_back(std::nullopt);
    F.Form.Button3->click();
    QCOMPARE(D->SaveFilters.size(), std::size_t(1));
    const std::string Filter = D->SaveFilters[0];
    const QStringList Parts = QString::fromStdString(Filter).split('|');
    QCOMPARE(Parts.size() % 2, 0);

    // One entry per format the export writes, in this order; the table only for the chart.
    QStringList Expected;
    for (const std::string &Ext : ExportExtensions())
        Expected << QString::fromStdString(Ext);
    if (item == 0)
        Expected << TableExtension;
    QStringList Entries;
    // Starts at 2 to pass over the "All" pair. The entry numbers start at 1, so the pair at I = 2
    // is entry 2 and the one at I = 4 is entry 3, which is I / 2 + 1. Dropping the first character
    // turns "*.jpg" into ".jpg".
    for (int I = 2; I < Parts.size(); I += 2) {
        QVERIFY2(Parts[I].endsWith("(" + Parts[I + 1] + ")"), qPrintable(Parts[I]));
        QVERIFY2(Parts[I + 1].startsWith("*."), qPrintable(Parts[I + 1]));
        Entries << Parts[I + 1].mid(1);
        QCOMPARE(QString::fromStdString(FilterExtension(Filter, I / 2 + 1)), Parts[I + 1].mid(1));
    }
    QCOMPARE(Entries, Expected);
    // "All" first, listing every one of them, and adding no extension.
    QCOMPARE(Parts[0], "All (" + Parts[1] + ")");
    // Joining with ";*" and putting one "*" in front gives "*.jpg;*.jpeg" and so on, the same
    // extensions in the same order as the entries.
    QCOMPARE(Parts[1], "*" + Expected.join(";*"));
    QCOMPARE(FilterExtension(Filter, 1), std::string());
    QCOMPARE(Parts.mid(2, 6), QStringList({"JPEG Image File (*.jpg)", "*.jpg", "JPEG Image File (*.jpeg)", "*.jpeg",
                                           "Bitmaps (*.bmp)", "*.bmp"}));
}

// The first dialog starts on entry 1, and the second on the entry used for the first save, 6. The
// form itself has to remember it, since both clicks go to the same form and no file name is
// carried over here.
void TestChartProperties::generalSave_startsOnTheEntryChosenLast()
{
    TDialogsScope D;
    TAxesFixture F;
    QTemporaryDir Dir;
    F.ShowPage(F.Form.TabSheet_General);
    D->SaveAnswers.push_back(Dir.filePath("a").toStdString());
    D->SaveFilterChoices.push_back(6); // PDF
    F.Form.Button3->click();
    D->SaveAnswers.push_back(std::nullopt);
    F.Form.Button3->click();
    QCOMPARE(D->SaveFilterStarts, std::vector<int>({1, 6}));
    QVERIFY(D->Errors.empty());
    QVERIFY(QFileInfo(Dir.filePath("a.pdf")).isFile());
}

void TestChartProperties::generalCopyToClipboard_data()
{
    QTest::addColumn<int>("item");
    QTest::newRow("just the graph") << 0;
    QTest::newRow("full application") << 1;
}

void TestChartProperties::generalCopyToClipboard()
{
    QFETCH(int, item);
    TDialogsScope D;
    TAxesFixture F;
    F.ShowPage(F.Form.TabSheet_General);
    // The clipboard is shared by the whole process, so a picture from the row before must not pass
    // for this one's.
    QGuiApplication::clipboard()->clear();
    F.Form.GeneralImageSelect_UIRadioGroup->Button(item)->click();
    F.Form.GeneralCopyToClipboard_UIButton->click();
    QVERIFY(D->Errors.empty());
    const QImage Copied = QGuiApplication::clipboard()->image();
    if (Copied.isNull())
        QSKIP("this platform has no clipboard");
    QCOMPARE(Copied.size(), item == 0 ? F.View.size() : F.Window.size());
    // The window's picture shows its legend panel; the chart's does not reach that far.
    const QPoint InPanel = F.Panel->geometry().center();
    if (item == 1)
        QCOMPARE(Copied.pixelColor(InPanel), QColor(0xff, 0xe0, 0x80));
}

// The extension is compared without regard to case and taken from the file name alone, so
// "d.jpg/a" has none. For other names nothing is written.
void TestChartProperties::saveImageAsJpeg_onlyForJpegNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::newRow(".jpg") << "a.jpg" << true;
    QTest::newRow(".JPEG") << "a.JPEG" << true;
    QTest::newRow(".bmp") << "a.bmp" << false;
    QTest::newRow(".png") << "a.png" << false;
    QTest::newRow("none") << "a" << false;
    QTest::newRow("dot in folder") << "d.jpg/a" << false;
}

void TestChartProperties::saveImageAsJpeg_onlyForJpegNames()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    TAxesFixture F;
    QTemporaryDir Dir;
    // Made so that the row with the dot in the folder has a folder to write to, and only the rule
    // about the name can keep the file from appearing.
    QDir(Dir.path()).mkpath("d.jpg");
    QImage Bitmap(30, 20, QImage::Format_RGB32);
    Bitmap.fill(Qt::blue);
    F.Form.SaveImageAsJpeg(Bitmap, Dir.filePath(name).toStdString());
    QCOMPARE(QFileInfo::exists(Dir.filePath(name)), written);
    if (written)
        QCOMPARE(QImage(Dir.filePath(name)).size(), QSize(30, 20));
}

// Supplies main with the application object that the widgets need. The moc file is included after
// it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestChartProperties)
#include "tst_chartproperties.moc"
