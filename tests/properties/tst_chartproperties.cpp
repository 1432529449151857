#include "ScriptedDialogs.h"
#include "qxChartProperties.h"

#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

Q_DECLARE_METATYPE(std::string)

namespace {

// A chart of three series "A", "B", "C" and the dialog on it, counting notifications.
struct TFixture {
    TqxChartView View;
    TqxChartProperties_Form Form;
    int Notified = 0;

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

    QStringList EditTexts()
    {
        QStringList T;
        for (TqxEdit *E : {Form.SeriesOffsetMax_UIEdit, Form.SeriesOffsetMin_UIEdit, Form.SeriesOffsetCur_UIEdit,
                           Form.SeriesScaleMax_UIEdit, Form.SeriesScaleMin_UIEdit, Form.SeriesScaleCur_UIEdit,
                           Form.SeriesHorizMax_UIEdit, Form.SeriesHorizMin_UIEdit, Form.SeriesHorizCur_UIEdit})
            T << E->text();
        return T;
    }
    void EnableScaling()
    {
        Form.SeriesEnableScaling_UICheckBox->click();
        Notified = 0;
    }
};

bool IsRed(const TqxEdit *E)
{
    return E->palette().color(QPalette::Text) == QColor(Qt::red);
}

} // namespace

class TestChartProperties : public QObject {
    Q_OBJECT
private slots:
    void firstShow_listsSeriesAndShowsDefaults();
    void noChartOrNoSeries_dialogHidesItself();
    void getSeriesScaling_isNoneOutsideTheList();
    void scaleBar_notifiesOncePerChange();
    void multiplier_rescalesTheRange();
    void typedCurrentValue_isClampedByItsBar();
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
    QCOMPARE(F.EditTexts(), (QStringList{"1000", "-1000", "0", "10", "0.01", "1", "1000", "-1000", "0"}));
    QCOMPARE(F.Form.SeriesMultiplier_UIRadioGroup->ItemIndex(), 2);
    QVERIFY(!F.Form.SeriesScaleCur_UIEdit->isEnabled());
    QVERIFY(!F.Form.SeriesHoriz_UIScrollBar->isEnabled());
    QVERIFY(!F.Form.SeriesSetDefaults_UIButton->isEnabled());
    QVERIFY(!F.Form.SeriesMultiplier_UIRadioGroup->isEnabled());
    QVERIFY(F.Form.SeriesValues_UICheckBox->isEnabled());
    QCOMPARE(F.Form.SeriesScale_UIScrollBar->minimum(), -1000);
    QCOMPARE(F.Form.SeriesScale_UIScrollBar->maximum(), -1);
    QCOMPARE(F.Form.SeriesScale_UIScrollBar->Position(), -100);
    QCOMPARE(F.Form.SeriesOffset_UIScrollBar->minimum(), -1000);
    QCOMPARE(F.Form.SeriesOffset_UIScrollBar->Position(), 0);
    QCOMPARE(F.Form.RadioGroup_SeriesVertAxis->ItemIndex(), 0);
    QCOMPARE(F.Form.RadioGroup_SeriesHorizAxis->ItemIndex(), 1);
    QCOMPARE(F.Notified, 0);
    QVERIFY(!F.Form.UpdateGuard());
}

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

void TestChartProperties::getSeriesScaling_isNoneOutsideTheList()
{
    TFixture F;
    QVERIFY(!F.Form.GetSeriesScaling(0)); // before the first show
    F.Form.Show();
    QVERIFY(!F.Form.GetSeriesScaling(-1));
    QVERIFY(!F.Form.GetSeriesScaling(3));
    QVERIFY(F.Form.GetSeriesScaling(2));
}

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
    F.Form.SeriesScale_UIScrollBar->SetPosition(-123);
    QCOMPARE(F.Form.SeriesScaleCur_UIEdit->text(), QString("1.23"));
    QCOMPARE(F.Notified, 3);
}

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
    QTest::keyClicks(F.Form.SeriesScaleCur_UIEdit, ".5");
    QCOMPARE(F.Form.SeriesScaleCur_UIEdit->text(), QString("15"));
    F.Form.SeriesMultiplier_UIRadioGroup->Button(2)->click();
    QCOMPARE(F.Form.SeriesScaleMax_UIEdit->text(), QString("10"));
    QCOMPARE(F.Form.SeriesScaleMin_UIEdit->text(), QString("0.01"));
    // 15 is beyond the range 0.01..10: the bar clamps it.
    QCOMPARE(F.Form.GetSeriesScaling(0)->ScaleCur, 10.0);
}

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
    QCOMPARE(F.Form.SeriesHoriz_UIScrollBar->Position(), -5);
    F.Form.SeriesHorizCur_UIEdit->setText("1-");
    QCOMPARE(F.Form.SeriesHorizCur_UIEdit->text(), QString("-5")); // restored
    QCOMPARE(F.Form.GetSeriesScaling(0)->HorizCur, -5.0);
}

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
    QCOMPARE(F.Notified, 1);
}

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

void TestChartProperties::minAboveMax_marksRangeRedAndKeepsLastValid()
{
    TFixture F;
    F.Form.Show();
    F.EnableScaling();
    F.Form.SeriesOffsetMin_UIEdit->setText("2000");
    const TSeriesScaling &S = *F.Form.GetSeriesScaling(0);
    QCOMPARE(S.OffsetMin, -1000.0);
    QCOMPARE(S.OffsetMax, 1000.0);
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
    QCOMPARE(S.HorizMax, 1000.0);
    QVERIFY(IsRed(F.Form.SeriesHorizMax_UIEdit));
}

void TestChartProperties::valuesMarkersAndAxes_actOnTheSeries()
{
    TFixture F;
    F.Form.Show();
    F.Form.Series_UIListBox->setCurrentRow(1);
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

void TestChartProperties::keyFilters_data()
{
    QTest::addColumn<bool>("real");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer: digits and minus") << false << "-12"
                                               << "-12";
    QTest::newRow("integer: letter, comma, point refused") << false << "1a,.2"
                                                           << "12";
    QTest::newRow("integer: backspace passes") << false << "12\b3"
                                               << "13";
    QTest::newRow("real: point passes") << true << "1.5"
                                        << "1.5";
    QTest::newRow("real: several points pass") << true << "1..-"
                                               << "1..-";
    QTest::newRow("real: letter and comma refused") << true << "e,1"
                                                    << "1";
}

void TestChartProperties::keyFilters()
{
    QFETCH(bool, real);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    TqxEdit Edit;
    Edit.OnKeyPress =
        real ? &TqxChartProperties_Form::Real_UIEditKeyPress : &TqxChartProperties_Form::Integer_UIEditKeyPress;
    for (QChar C : typed) {
        if (C == '\b')
            QTest::keyClick(&Edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(&Edit, QString(C));
    }
    QCOMPARE(Edit.text(), text);
}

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
    F.Form.SetEditFloat(&Edit, 0.1);
    QCOMPARE(Edit.text(), QString("0.1"));
}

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
    QTest::newRow("not a number") << "1-" << 3.0 << "3" << 9.0;
}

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

QTEST_MAIN(TestChartProperties)
#include "tst_chartproperties.moc"
