#include <QtTest>
class TestAnalysis : public QObject {
    Q_OBJECT
};
QTEST_APPLESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
