// A long session in one run: many scaling changes through the dialog's scale bar on the
// published records. Built with AddressSanitizer, its leak checker reports anything the
// refills and redraws leave behind when the program ends.
#include "Program.h"
#include "ScriptedDialogs.h"
#include "TestUtil.h"

#include <QPushButton>

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void tenThousandScalingChanges_endAsTheyShould();
};

void TestSoak::tenThousandScalingChanges_endAsTheyShould()
{
    const QString Real = testutil::RealDataDir();
    if (Real.isEmpty())
        QSKIP("the published records are not on this machine (set ICECORE_REAL_DATA to their folder)");
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    for (auto [From, To] : {std::pair{"vostok.icecore.co2", "vostok_icecore_co2.txt"},
                            std::pair{"deutnat.txt", "vostok_icecore_deutnat.txt"},
                            std::pair{"dustnat.txt", "vostok_icecore_dustnat.txt"}})
        QVERIFY(QFile::copy(Real + "/" + From, Dir.filePath(To)));
    QVERIFY(QFile::copy(QStringLiteral(ICECORE_SOURCE_DIR "/data/Greenland_volcano.txt"),
                        Dir.filePath("Greenland_volcano.txt")));
    const QString Old = QDir::currentPath();
    QDir::setCurrent(Dir.path());
    QFile::remove(QCoreApplication::applicationDirPath() + "/tst_soak.ini");

    {
        TDialogsScope Dialogs;
        TProgramWindows W;
        QVERIFY(StartProgram(W));
        W.Form1->show();
        TForm1 &F = *W.Form1;
        TqxChartProperties_Form &D = *W.Properties;
        const TLineSeries &S0 = *F.Chart1->Model().Series(0);
        std::vector<double> Plain;
        for (int I = 0; I < S0.Count(); ++I)
            Plain.push_back(S0.YValue(I));

        F.SetChartProperties_UIButton->click();
        D.Series_UIListBox->setCurrentRow(0);
        D.SeriesEnableScaling_UICheckBox->click();
        int Refills = 0;
        const TNotifyEvent Installed = D.Timer1->OnTimer;
        D.Timer1->OnTimer = [&](QObject *Sender) {
            ++Refills;
            Installed(Sender);
        };
        // Positions cycle through the bar's range, so every step is a change.
        const int Steps = 10000;
        for (int I = 0; I < Steps; ++I) {
            D.SeriesScale_UIScrollBar->SetPosition(-100 - (I % 2 == 0 ? 100 : 0) - (I % 7));
            if (I % 50 == 0)
                QCoreApplication::processEvents(); // let the chart draw now and then
        }
        QCOMPARE(Refills, Steps);
        // The last position: -100 - 0 - (9999 % 7 = 3) = -103, a scale of 1.03.
        QCOMPARE(S0.Count(), static_cast<int>(Plain.size()));
        for (int I = 0; I < S0.Count(); ++I)
            QVERIFY(qAbs(S0.YValue(I) - Plain[static_cast<std::size_t>(I)] * 1.03) <
                    1e-9 * qAbs(Plain[static_cast<std::size_t>(I)]) + 1e-12);
        QCoreApplication::processEvents();
    }
    QDir::setCurrent(Old);
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
