/*
 * Drives the form controls, the exception guard and the colour conversion directly, with no
 * program window around them. The control tests connect a counting lambda to one signal and
 * compare the count after each step, so a signal sent twice fails as surely as one left out. Each
 * count carries over to the next step, so the order of the calls in a test matters.
 */
#include "ScriptedDialogs.h"
#include "qxControls.h"

#include <QRadioButton>
#include <QtTest>

#include <stdexcept>

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void radioGroup_clickFollowsEveryChangeOfItem();
    void scrollBar_reportsEachPositionChangeOnce();
    void listBox_selectionFromCodeIsSilent();
    void checkBox_clickFollowsStateFromCode();
    void guarded_showsErrorAndGoesOn();
    void colourConversion_redIsLowByte();
};

void TestControls::radioGroup_clickFollowsEveryChangeOfItem()
{
    TqxRadioGroup G("X-Axis", {"a", "b", "c"});
    int Clicks = 0;
    connect(&G, &TqxRadioGroup::Click, [&] { ++Clicks; });
    QCOMPARE(G.ItemIndex(), -1);
    G.SetItemIndex(1);
    QCOMPARE(Clicks, 1);
    G.SetItemIndex(1);
    QCOMPARE(Clicks, 1);
    G.Button(2)->click();
    QCOMPARE(G.ItemIndex(), 2);
    QCOMPARE(Clicks, 2);
    G.Button(2)->click(); // the chosen item again
    QCOMPARE(Clicks, 2);
    // Going back to no item is a change too, so it is reported, and the old button has to come out
    // unchecked.
    G.SetItemIndex(-1);
    QCOMPARE(Clicks, 3);
    QVERIFY(!G.Button(2)->isChecked());
}

void TestControls::scrollBar_reportsEachPositionChangeOnce()
{
    TqxScrollBar B(Qt::Vertical);
    int Changes = 0;
    connect(&B, &TqxScrollBar::Change, [&] { ++Changes; });
    // The arguments are position, minimum and maximum. Range and position both change here, yet
    // one report is expected.
    B.SetParams(-100, -1000, -1);
    QCOMPARE(Changes, 1);
    B.SetParams(-100, -500, -1); // same position, new range
    QCOMPARE(Changes, 1);
    B.SetParams(-100, -50, -1); // the new range clamps the position
    QCOMPARE(B.Position(), -50);
    QCOMPARE(Changes, 2);
    B.SetParams(0, 10, 5); // minimum above maximum: refused
    QCOMPARE(B.minimum(), -50);
    QCOMPARE(Changes, 2);
    B.SetPosition(-10);
    QCOMPARE(Changes, 3);
}

void TestControls::listBox_selectionFromCodeIsSilent()
{
    TqxListBox L;
    L.addItems({"a", "b"});
    int Clicks = 0;
    connect(&L, &TqxListBox::Click, [&] { ++Clicks; });
    L.SetItemIndex(1);
    QCOMPARE(L.ItemIndex(), 1);
    QCOMPARE(Clicks, 0);
    // The list's own setter does report, unlike SetItemIndex above.
    L.setCurrentRow(0); // as the user's choice
    QCOMPARE(Clicks, 1);
}

void TestControls::checkBox_clickFollowsStateFromCode()
{
    TqxCheckBox C("x");
    int Clicks = 0;
    connect(&C, &TqxCheckBox::Click, [&] { ++Clicks; });
    // The box starts unchecked, so this changes nothing and stays silent.
    C.SetChecked(false);
    QCOMPARE(Clicks, 0);
    C.SetChecked(true);
    QCOMPARE(Clicks, 1);
}

void TestControls::guarded_showsErrorAndGoesOn()
{
    TDialogsScope Dialogs;
    bool After = false;
    // An exception that got past the guard would end the test before After is set.
    Guarded([] { throw std::runtime_error("broken handler"); });
    After = true;
    QVERIFY(After);
    QCOMPARE(Dialogs->Errors, std::vector<std::string>{"broken handler"});
}

void TestControls::colourConversion_redIsLowByte()
{
    QCOMPARE(ToQColor(0x0000FF), QColor(255, 0, 0));
    QCOMPARE(ToQColor(0xFF0000), QColor(0, 0, 255));
    // Red 0xF0 goes to the lowest byte and blue 0xFF to the third, giving 0xFF00F0.
    QCOMPARE(FromQColor(QColor(0xF0, 0x00, 0xFF)), TColor(0xFF00F0));
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
