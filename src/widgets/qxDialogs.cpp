/*
 * Runs the Qt dialogs and message boxes behind one replaceable TqxDialogs object and turns their
 * results into plain strings, colours and answers. Callers reach that object through Dialogs(),
 * which looks it up on each call, so a replacement made with InstallDialogs counts from the next
 * call on. Filter strings are cut into label and pattern pairs for the dialogs, and
 * FilterExtension reads the same pairs with the same 1-based numbering. A cancelled dialog leaves
 * the caller's variables as they were.
 */
#include "qxDialogs.h"

#include "qxControls.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Gives out the owning pointer itself, not the object, so that InstallDialogs can move it out and
// in. The static is built on the first call, which makes it ready even for code that runs during
// static initialisation.
std::unique_ptr<TqxDialogs> &Installed()
{
    static std::unique_ptr<TqxDialogs> Current = std::make_unique<TqxDialogs>();
    return Current;
}

// "label|patterns|label|patterns" as Qt's ";;"-separated name filters.
QStringList NameFilters(const std::string &Filter)
{
    // For example "Text|*.txt;*.dat|All (*.*)|*.*" has four parts and gives "Text (*.txt *.dat)"
    // and "All (*.*)".
    const QStringList Parts = QString::fromStdString(Filter).split('|');
    QStringList Filters;
    // The bound drops a last label that has no patterns. An empty filter splits into one empty
    // part and so gives no name filters.
    for (int I = 0; I + 1 < Parts.size(); I += 2) {
        QString Patterns = Parts[I + 1];
        Patterns.replace(';', ' ');
        QString Label = Parts[I];
        // Qt reads the patterns from the parentheses of the label; give it ours.
        const int Paren = Label.indexOf('(');
        if (Paren >= 0)
            Label = Label.left(Paren).trimmed();
        Filters << Label + " (" + Patterns + ")";
    }
    return Filters;
}

} // namespace

// The reference is good only while these dialogs stay installed or their former owner is kept
// alive, so fetch it anew rather than storing it.
TqxDialogs &Dialogs()
{
    return *Installed();
}

// The caller owns the result: a test keeps it and passes it back here to restore the earlier
// dialogs.
std::unique_ptr<TqxDialogs> InstallDialogs(std::unique_ptr<TqxDialogs> NewDialogs)
{
    std::unique_ptr<TqxDialogs> Old = std::move(Installed());
    // The move above has emptied the installed pointer. Null brings in the standard Qt dialogs, so
    // Dialogs() has an object to dereference after this call.
    Installed() = NewDialogs ? std::move(NewDialogs) : std::make_unique<TqxDialogs>();
    return Old;
}

bool TqxDialogs::ExecuteColorDialog(QWidget *Parent, TColor &Color)
{
    // Qt answers a cancelled dialog with an invalid colour.
    const QColor Chosen = QColorDialog::getColor(ToQColor(Color), Parent);
    if (!Chosen.isValid())
        return false;
    Color = FromQColor(Chosen);
    return true;
}

bool TqxDialogs::ExecuteFontDialog(QWidget *Parent, TChartFont &Font)
{
    bool Ok = false;
    const QFont Chosen = QFontDialog::getFont(&Ok, ToQFont(Font), Parent);
    // A QFont carries no colour, so the old one is handed through to the new font.
    if (Ok)
        Font = FromQFont(Chosen, Font.Color);
    return Ok;
}

bool TqxDialogs::ExecuteSaveDialog(QWidget *Parent, const std::string &Filter, int &FilterIndex, std::string &FileName)
{
    QFileDialog Dialog(Parent);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList Filters = NameFilters(Filter);
    Dialog.setNameFilters(Filters);
    // An index outside 1 to the number of entries is ignored, and the dialog starts on its own
    // choice.
    if (FilterIndex >= 1 && FilterIndex <= Filters.size())
        Dialog.selectNameFilter(Filters[FilterIndex - 1]);
    if (!FileName.empty())
        Dialog.selectFile(QString::fromStdString(FileName));
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return false;
    FileName = Dialog.selectedFiles().first().toStdString();
    // The position counts from 0 and the result from 1: the third entry is found at 2 and comes
    // back as 3. A filter that is not found gives -1 and so 0, for which FilterExtension returns
    // an empty string.
    FilterIndex = static_cast<int>(Filters.indexOf(Dialog.selectedNameFilter())) + 1;
    return true;
}

void TqxDialogs::ShowErrorBox(QWidget *Parent, const std::string &Text)
{
    QMessageBox::critical(Parent, QApplication::applicationDisplayName(), QString::fromStdString(Text));
}

void TqxDialogs::ShowMessageBox(QWidget *Parent, const std::string &Caption, const std::string &Text)
{
    const QString Title = Caption.empty() ? QApplication::applicationDisplayName() : QString::fromStdString(Caption);
    QMessageBox::information(Parent, Title, QString::fromStdString(Text));
}

namespace {

bool ExecuteFileDialog(QWidget *Parent, const TqxFileDialogSetup &Setup, bool ForSave, std::string &FileName)
{
    QFileDialog Dialog(Parent);
    if (!Setup.Title.empty())
        Dialog.setWindowTitle(QString::fromStdString(Setup.Title));
    Dialog.setAcceptMode(ForSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Only an open dialog that insists on an existing file is restricted; saving has to accept a
    // name that does not exist yet.
    Dialog.setFileMode(ForSave || !Setup.FileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    Dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    Dialog.setSizeGripEnabled(true);
    const QStringList Filters = NameFilters(Setup.Filter);
    if (!Filters.isEmpty())
        Dialog.setNameFilters(Filters);
    if (!Setup.InitialDir.empty())
        Dialog.setDirectory(QString::fromStdString(Setup.InitialDir));
    if (!Setup.FileName.empty())
        Dialog.selectFile(QString::fromStdString(Setup.FileName));
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return false;
    FileName = Dialog.selectedFiles().first().toStdString();
    return true;
}

} // namespace

bool TqxDialogs::ExecuteOpenFileDialog(QWidget *Parent, const TqxFileDialogSetup &Setup, std::string &FileName)
{
    return ExecuteFileDialog(Parent, Setup, false, FileName);
}

bool TqxDialogs::ExecuteSaveFileDialog(QWidget *Parent, const TqxFileDialogSetup &Setup, std::string &FileName)
{
    return ExecuteFileDialog(Parent, Setup, true, FileName);
}

TqxAnswer TqxDialogs::AskYesNoCancel(QWidget *Parent, const std::string &Caption, const std::string &Text)
{
    const QString Title = Caption.empty() ? QApplication::applicationDisplayName() : QString::fromStdString(Caption);
    const auto Button = QMessageBox::question(Parent, Title, QString::fromStdString(Text),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Whatever is neither Yes nor No counts as Cancel, so closing the box is never taken for a
    // decision.
    if (Button == QMessageBox::Yes)
        return TqxAnswer::Yes;
    if (Button == QMessageBox::No)
        return TqxAnswer::No;
    return TqxAnswer::Cancel;
}

TqxAnswer TqxDialogs::AskSaveDiscardCancel(QWidget *Parent, const std::string &Caption, const std::string &Text)
{
    const QString Title = Caption.empty() ? QApplication::applicationDisplayName() : QString::fromStdString(Caption);
    // Save is the default button, so Enter keeps the changes.
    const auto Button = QMessageBox::question(Parent, Title, QString::fromStdString(Text),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    if (Button == QMessageBox::Save)
        return TqxAnswer::Yes;
    if (Button == QMessageBox::Discard)
        return TqxAnswer::No;
    return TqxAnswer::Cancel;
}

bool TqxDialogs::AskYesNo(QWidget *Parent, const std::string &Caption, const std::string &Text)
{
    const QString Title = Caption.empty() ? QApplication::applicationDisplayName() : QString::fromStdString(Caption);
    // No is the default button, so Enter pressed by habit does not confirm.
    return QMessageBox::question(Parent, Title, QString::fromStdString(Text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::string FilterExtension(const std::string &Filter, int FilterIndex)
{
    const QStringList Parts = QString::fromStdString(Filter).split('|');
    // The patterns of entry N stand at part 2N - 1: entry 2 of "Text|*.txt|All|*.*" is part 3,
    // "*.*". Widening before doubling keeps a huge index from overflowing an int.
    const qsizetype At = 2 * static_cast<qsizetype>(FilterIndex) - 1;
    if (FilterIndex < 1 || At >= Parts.size())
        return std::string();
    const QString Pattern = Parts[At].trimmed();
    // The search starts behind the leading "*.", so only a further wildcard or separator refuses
    // the pattern. "*.tar.gz" gives ".tar.gz", while "*.*", "*.a;*.b" and a bare "*." give
    // nothing.
    if (!Pattern.startsWith("*.") || Pattern.size() < 3 || Pattern.indexOf(QRegularExpression("[;*? ]"), 2) >= 0)
        return std::string();
    return Pattern.mid(1).toStdString();
}

void ShowErrorReport(const std::exception &E, QWidget *Parent)
{
    // Written and flushed before the box opens, since the box blocks until it is closed.
    std::fprintf(stderr, "%s\n", E.what());
    std::fflush(stderr);
    Dialogs().ShowErrorBox(Parent, E.what());
}
