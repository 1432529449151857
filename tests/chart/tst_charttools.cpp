/*
 * Tests of T_qxChart_Tools: settings text goes in, and series, legend elements and dialogs come
 * out. A test builds a TFixture, calls AddSeries with a section, a quantity, the CO2 file and a
 * legend element, then reads the chart model and the legend's check box and colour swatch.
 * AddSeries also binds the legend to the tools and an index, which is what later clicks on it act
 * through. Tests that need the properties dialog put a local one into the global
 * qxChartProperties_Form and set it back to null as their last step.
 */
#include "Read_vostok_icecore_co2.h"
#include "ScriptedDialogs.h"
#include "SeriesValues.h"
#include "TestUtil.h"
#include "qxChartProperties.h"
#include "qxChart_Tools.h"
#include "qxErrors.h"
#include "qxLegendElement.h"

#include <QContextMenuEvent>

// Data columns and QFETCH go through QMetaType, so std::string is declared to it here.
Q_DECLARE_METATYPE(std::string)

namespace {

// A form with a chart, a settings component holding Lines, and a small CO2 file.
struct TFixture {
    QTemporaryDir Dir;
    // Form stands before Chart and Settings because it is their parent: it must exist when they
    // are made, and it deletes them.
    QWidget Form;
    TqxChartView *Chart = new TqxChartView(&Form);
    TqxINI_File *Settings = new TqxINI_File(&Form);
    TqxVostok_icecore_co2_file Co2;
    // Declared last, so it is destroyed first, while the chart and settings it was given and the
    // file its series were filled from still exist.
    std::unique_ptr<T_qxChart_Tools> Tools;

    explicit TFixture(const TStringList &Lines)
    {
        // The lines are read before the tools are built, so the tools never see an empty settings
        // component unless the test asked for one.
        Settings->ReadIniStrings(Lines);
        // A text line and a blank line, then two rows. For the quantity "Depth" the first column
        // is x and the fourth is y, so the rows become the points (100, 280) and (110, 270).
        testutil::WriteFile(Dir.filePath("co2.txt"), "text\n\n100 1000 400 280\n110 1100 480 270\n");
        Co2.LoadFromFile(Dir.filePath("co2.txt").toStdString());
        Tools = std::make_unique<T_qxChart_Tools>(Chart, Settings);
    }
    TLineSeries *Series(int I) { return Chart->Model().Series(I); }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without it.
class TestChartTools : public QObject {
    Q_OBJECT
private slots:
    void construction_hidesRightAndTopGrids();
    void setChartLabels_readsTitles();
    void addSeries_takesColourCaptionAndQuantity();
    void addSeries_emptySectionUsesIndex();
    void addSeries_display_data();
    void addSeries_display();
    void addSeries_withoutColourKeepsAutomaticColour();
    void addSeries_badColourRaises_data();
    void addSeries_badColourRaises();
    void addSeries_findsLegendByName();
    void unboundLegend_doesNothing();
    void checkBoxToggle_hidesSeriesAndResetsHorizontalAxes();
    void colourSwatch_recoloursUnlessCancelled();
    void refreshSeries_appliesScalingOnlyWhenEnabled();
    void rightClick_opensDialogOnTheSeries();
};

void TestChartTools::construction_hidesRightAndTopGrids()
{
    // With no settings at all, the grid states come from building the tools alone.
    TFixture F({});
    QVERIFY(!F.Chart->Model().RightAxis().GridVisible());
    QVERIFY(!F.Chart->Model().TopAxis().GridVisible());
    QVERIFY(F.Chart->Model().LeftAxis().GridVisible());
    QCOMPARE(F.Tools->OwnerForm, &F.Form);
}

void TestChartTools::setChartLabels_readsTitles()
{
    // There is no line for the x label, so the last check is on the text used in its absence.
    TFixture F({"[Chart]", "Title = T", "yLabel = Y"});
    F.Tools->SetChartLabels("Chart");
    const TChart &M = F.Chart->Model();
    QCOMPARE(M.Title().Lines(), std::vector<std::string>{"T"});
    QCOMPARE(M.LeftAxis().TitleCaption(), std::string("Y"));
    QCOMPARE(M.BottomAxis().TitleCaption(), std::string("Chart xlabel"));
}

void TestChartTools::addSeries_takesColourCaptionAndQuantity()
{
    // The low byte of a TColor is red, so $0000FF is 255, which is clRed. The quantity is written
    // in lower case to show that its case does not matter for finding the data.
    TFixture F({"[S]", "color = $0000FF", "Caption = Carbon", "SeriesType = co2"});
    TqxLegendElement Legend;
    F.Tools->AddSeries("S", "Depth", &F.Co2, &Legend);
    TLineSeries *S = F.Series(0);
    QCOMPARE(S->SeriesColor(), clRed);
    QCOMPARE(Legend.Series_Color_UIPanel->Color(), clRed);
    QCOMPARE(S->Identifier(), std::string("Carbon"));
    QCOMPARE(Legend.Series_UICheckBox->text(), QString("Carbon"));
    QVERIFY(S->Active());
    // No sorting by x: the points keep the order of the file.
    QCOMPARE(S->XValuesOrder(), loNone);
    QCOMPARE(Ys(*S), (QList<double>{280, 270}));
    QCOMPARE(F.Tools->SeriesList[0]->SeriesType, std::string("co2"));
    QCOMPARE(Legend.Tools, F.Tools.get());
    QCOMPARE(Legend.SeriesIndex, 0);
}

void TestChartTools::addSeries_emptySectionUsesIndex()
{
    // The section is named after the second series, which has index 1. An empty section name must
    // lead there, and with no Caption key the caption is made from the index too.
    TFixture F({"[series 1]", "SeriesType = CO2"});
    TqxLegendElement L0, L1;
    F.Tools->AddSeries("x", "Depth", &F.Co2, &L0);
    F.Tools->AddSeries("", "Depth", &F.Co2, &L1);
    QCOMPARE(F.Tools->SeriesList[1]->Section, std::string("series 1"));
    QCOMPARE(L1.Series_UICheckBox->text(), QString("Series 1"));
    QCOMPARE(F.Series(1)->Count(), 2);
    // Both controls carry the series index in Tag.
    QCOMPARE(L1.Series_UICheckBox->Tag, 1);
    QCOMPARE(L1.Series_Color_UIPanel->Tag, 1);
}

void TestChartTools::addSeries_display_data()
{
    QTest::addColumn<std::string>("line");
    QTest::addColumn<bool>("shown");
    QTest::newRow("YES") << std::string("Display = YES") << true;
    // Of the values tried only YES shows the series; "true" and an empty value hide it, while a
    // missing key leaves it shown.
    QTest::newRow("true") << std::string("Display = true") << false;
    QTest::newRow("empty") << std::string("Display =") << false;
    QTest::newRow("missing") << std::string() << true;
}

void TestChartTools::addSeries_display()
{
    QFETCH(std::string, line);
    QFETCH(bool, shown);
    TFixture F({"[S]", line});
    TqxLegendElement Legend;
    F.Tools->AddSeries("S", "Depth", &F.Co2, &Legend);
    QCOMPARE(F.Series(0)->Active(), shown);
    QCOMPARE(Legend.Series_UICheckBox->isChecked(), shown);
}

void TestChartTools::addSeries_withoutColourKeepsAutomaticColour()
{
    TFixture F({"[S]", "SeriesType = CO2"});
    TqxLegendElement Legend;
    F.Tools->AddSeries("S", "Depth", &F.Co2, &Legend);
    // The automatic colour is chosen by the series index, here 0, and the swatch must show the
    // same one.
    QCOMPARE(F.Series(0)->SeriesColor(), TChart::AutomaticColor(0));
    QCOMPARE(Legend.Series_Color_UIPanel->Color(), TChart::AutomaticColor(0));
    // A series without a legend element stays hidden.
    F.Tools->AddSeries("S", "Depth", &F.Co2, nullptr);
    QVERIFY(!F.Series(1)->Active());
    // Hidden does not mean empty: both points are still loaded.
    QCOMPARE(F.Series(1)->Count(), 2);
}

void TestChartTools::addSeries_badColourRaises_data()
{
    QTest::addColumn<std::string>("file");    // the settings file's text; none when empty
    QTest::addColumn<std::string>("cmdLine"); // the value the command line gives; none when empty
    QTest::addColumn<std::string>("message");
    QTest::newRow("built-in text") << std::string() << std::string()
                                   << std::string("built-in settings, section [S], key color: "
                                                  "'xyz' is not a valid integer value");
    // The file spells the section and key in another case than the code. They are still found, and
    // the message names them as the code asked for them.
    QTest::newRow("settings file") << std::string("[s]\nCOLOR = bad\n") << std::string()
                                   << std::string(
                                          "test.ini, section [S], key color: 'bad' is not a valid integer value");
    // The file holds a valid colour here, so the error proves that the command line value takes
    // precedence over it.
    QTest::newRow("command line") << std::string("[S]\ncolor = 1\n") << std::string("$GG")
                                  << std::string("command line, section [S], key color: "
                                                 "'$GG' is not a valid integer value");
}

void TestChartTools::addSeries_badColourRaises()
{
    QFETCH(std::string, file);
    QFETCH(std::string, cmdLine);
    QFETCH(std::string, message);
    // The built-in value is bad in each row. If a file or command line value failed to override
    // it, the message would quote 'xyz' instead.
    TFixture F({"[S]", "color = xyz"});
    if (!file.empty()) {
        testutil::WriteFile(F.Dir.filePath("test.ini"), file);
        // This does not stop a value set through SetCmdLineValue afterwards from winning, as the
        // "command line" row shows.
        F.Settings->Ignore_CmdLine = true;
        F.Settings->OpenFile(F.Dir.filePath("test.ini").toStdString());
    }
    if (!cmdLine.empty())
        F.Settings->SetCmdLineValue("S", "color", cmdLine);
    try {
        F.Tools->AddSeries("S", "Depth", &F.Co2, nullptr);
        // Without this line a call that raises nothing would pass the test.
        QFAIL("no error raised");
    } catch (const EConvertError &E) {
        QCOMPARE(std::string(E.what()), message);
    }
}

void TestChartTools::addSeries_findsLegendByName()
{
    TFixture F({});
    auto *Named = new TqxLegendElement(&F.Form);
    // The number in the name is the index of the series about to be added; the element is looked
    // up on the form when the caller passes no legend.
    Named->setObjectName("Series_0_Legend");
    F.Tools->AddSeries("S", "Depth", &F.Co2, nullptr);
    QCOMPARE(Named->Tools, F.Tools.get());
    QCOMPARE(F.Tools->SeriesList[0]->Legend, Named);
    auto *Wrong = new QWidget(&F.Form);
    // The next series has index 1, so this name matches, but the widget is of the wrong class.
    // That must raise an error rather than count as no legend.
    Wrong->setObjectName("Series_1_Legend");
    QVERIFY_THROWS_EXCEPTION(EInvalidCast, F.Tools->AddSeries("S", "Depth", &F.Co2, nullptr));
}

void TestChartTools::unboundLegend_doesNothing()
{
    TDialogsScope Dialogs;
    TqxLegendElement Legend;
    QCOMPARE(Legend.Series_UICheckBox->text(), QString("Series x"));
    // The text and Tag an element has before AddSeries binds it.
    QCOMPARE(Legend.Series_UICheckBox->Tag, 3);
    Legend.Series_UICheckBox->click();
    QVERIFY(!Legend.Series_UICheckBox->isChecked());
    QTest::mouseClick(Legend.Series_Color_UIPanel, Qt::LeftButton);
    // The scope records the colour each colour dialog opens with, so an empty list means none was
    // opened.
    QVERIFY(Dialogs->ColorPresets.empty());
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
    QCoreApplication::sendEvent(Legend.Series_UICheckBox, &Menu);
    QVERIFY(Dialogs->Errors.empty());
}

void TestChartTools::checkBoxToggle_hidesSeriesAndResetsHorizontalAxes()
{
    TFixture F({"[S]", "SeriesType = CO2"});
    std::vector<std::unique_ptr<TqxLegendElement>> Legends;
    for (int I = 0; I < 3; ++I) {
        Legends.push_back(std::make_unique<TqxLegendElement>());
        F.Tools->AddSeries("S", "Depth", &F.Co2, Legends.back().get());
    }
    TChart &M = F.Chart->Model();
    // Both axes get a fixed range first, so that the click has something to undo.
    M.BottomAxis().SetMinMax(0, 5);
    M.TopAxis().SetMinMax(0, 5);
    Legends[2]->Series_UICheckBox->click();
    QVERIFY(!F.Series(2)->Active());
    QVERIFY(F.Series(1)->Active());
    QVERIFY(M.BottomAxis().Automatic());
    QVERIFY(M.TopAxis().Automatic());
    Legends[2]->Series_UICheckBox->click();
    QVERIFY(F.Series(2)->Active());
}

void TestChartTools::colourSwatch_recoloursUnlessCancelled()
{
    TDialogsScope Dialogs;
    TFixture F({"[S]", "color = 255"});
    TqxLegendElement Legend;
    F.Tools->AddSeries("S", "Depth", &F.Co2, &Legend);
    // Answers are used in order: the first dialog is cancelled, the second returns green.
    Dialogs->ColorAnswers = {std::nullopt, clGreen};
    QTest::mouseClick(Legend.Series_Color_UIPanel, Qt::LeftButton);
    QCOMPARE(F.Series(0)->SeriesColor(), clRed);
    QCOMPARE(Legend.Series_Color_UIPanel->Color(), clRed);
    QTest::mouseClick(Legend.Series_Color_UIPanel, Qt::LeftButton);
    QCOMPARE(F.Series(0)->SeriesColor(), clGreen);
    QCOMPARE(Legend.Series_Color_UIPanel->Color(), clGreen);
    // Each dialog opens with the series' current colour. The cancelled one changed nothing, so the
    // second starts from red as well.
    QCOMPARE(Dialogs->ColorPresets, (std::vector<TColor>{clRed, clRed}));
}

void TestChartTools::refreshSeries_appliesScalingOnlyWhenEnabled()
{
    TFixture F({"[S]", "SeriesType = CO2"});
    TqxLegendElement L0, L1;
    F.Tools->AddSeries("S", "Depth", &F.Co2, &L0);
    F.Tools->AddSeries("S", "Depth", &F.Co2, &L1);
    // Before the dialog has been shown every refill is neutral.
    TqxChartProperties_Form Dialog;
    qxChartProperties_Form = &Dialog;
    // If the refill kept this factor, the values would be 1400 and 1350.
    F.Co2.YScale = 5;
    F.Tools->RefreshAllSeries("Depth");
    QCOMPARE(Ys(*F.Series(0)), (QList<double>{280, 270}));

    F.Tools->ShowProperties();
    QVERIFY(Dialog.isVisible());
    TSeriesScaling &First = *Dialog.GetSeriesScaling(0);
    First.EnableScaling = true;
    // Scale first, then offset: 280 * 2 + 10 = 570 and 270 * 2 + 10 = 550. The horizontal shift
    // moves x from 100 to 101.
    First.ScaleCur = 2;
    First.OffsetCur = 10;
    First.HorizCur = 1;
    TSeriesScaling &Second = *Dialog.GetSeriesScaling(1);
    Second.ScaleCur = 3; // disabled: not applied
    F.Tools->RefreshAllSeries("Depth");
    QCOMPARE(Ys(*F.Series(0)), (QList<double>{570, 550}));
    QCOMPARE(F.Series(0)->XValue(0), 101.0);
    // Both series are filled from the one Co2 object, so this also shows that the first series'
    // factors do not carry over to the second.
    QCOMPARE(Ys(*F.Series(1)), (QList<double>{280, 270}));
    F.Tools->RefreshSeries(7, "Depth"); // outside the list: nothing
    // Dialog is local; the global pointer must not outlive it.
    qxChartProperties_Form = nullptr;
}

void TestChartTools::rightClick_opensDialogOnTheSeries()
{
    TFixture F({});
    std::vector<std::unique_ptr<TqxLegendElement>> Legends;
    for (int I = 0; I < 3; ++I) {
        Legends.push_back(std::make_unique<TqxLegendElement>());
        F.Tools->AddSeries("S", "Depth", &F.Co2, Legends.back().get());
    }
    TqxChartProperties_Form Dialog;
    qxChartProperties_Form = &Dialog;
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
    // sendEvent delivers the event before it returns, so the results can be checked at once.
    QCoreApplication::sendEvent(Legends[2]->Series_UICheckBox, &Menu);
    QVERIFY(Dialog.isVisible());
    QCOMPARE(Dialog.Series_UIListBox->ItemIndex(), 2);
    // Compares addresses: the dialog edits the very scaling object kept for series 2.
    QCOMPARE(Dialog.CurrentScaling(), Dialog.GetSeriesScaling(2));
    QCOMPARE(Dialog.PageControl1->currentWidget(), Dialog.TabSheet_Series);
    // A right click must not toggle the box.
    QVERIFY(Legends[2]->Series_UICheckBox->isChecked());
    // With the dialog already open, another right click moves the selection to that series.
    QCoreApplication::sendEvent(Legends[1]->Series_UICheckBox, &Menu);
    QCOMPARE(Dialog.Series_UIListBox->ItemIndex(), 1);
    qxChartProperties_Form = nullptr;
}

// The tests create widgets, so the full application object is needed.
QTEST_MAIN(TestChartTools)
#include "tst_charttools.moc"
