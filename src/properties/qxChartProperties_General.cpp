/*
 * Moves the chart title's text and font between the model and the page, and sends a picture of the
 * chart or of its window to the clipboard or to a file. TabSheet_GeneralShow fills the memo from
 * the model, and the memo's change handler writes the text back. Both export handlers branch on
 * the same radio group, where item 0 means the chart alone and another index the window picture
 * from GetApplicationImage. BuildGeneralPage has to run before ConnectGeneralPage, which binds the
 * widgets it creates.
 */
#include "qxChartProperties.h"
#include "qxChartProperties_Build.h"

#include "qxFileUtil.h"
#include "qxImageExport.h"
#include "qxJpeg.h"
#include "qxScreenText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qxChartPropertiesBuild;

namespace {

// A is read as UTF-8 and B as Latin-1, so B should be a plain literal such as ".jpg", which then
// also matches ".JPG".
bool SameTextIgnoringCase(const std::string &A, const char *B)
{
    return QString::fromStdString(A).compare(QLatin1String(B), Qt::CaseInsensitive) == 0;
}

} // namespace

void TqxChartProperties_Form::BuildGeneralPage()
{
    TabSheet_General = Named(new QWidget, "TabSheet_General");
    QWidget *Page = TabSheet_General;
    // Lets the form's event filter see the page's events before the page handles them.
    Page->installEventFilter(this);

    GeneralTitle_UIMemo = Named(new QPlainTextEdit(Page), "GeneralTitle_UIMemo");
    GeneralTitle_UIMemo->setPlainText("GeneralTitle_UIMemo");
    // Without wrapping, a row in the memo is exactly one line of the title.
    GeneralTitle_UIMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    GeneralTitleFont_UIButton = Named(new QPushButton("Font...", Page), "GeneralTitleFont_UIButton");

    GeneralImageSelect_UIRadioGroup =
        Named(new TqxRadioGroup("Select One", {"Just the Graph", "Full Application"}, Page),
              "GeneralImageSelect_UIRadioGroup");
    GeneralImageSelect_UIRadioGroup->SetItemIndex(0);
    Button3 = Named(new QPushButton("Save ...", Page), "Button3");
    GeneralCopyToClipboard_UIButton =
        Named(new QPushButton("Copy to Clipboard", Page), "GeneralCopyToClipboard_UIButton");
    Save_ini_UIButton = Named(new QPushButton("Save Parameters...", Page), "Save_ini_UIButton");
    Read_ini_UIButton = Named(new QPushButton("Read Parameters...", Page), "Read_ini_UIButton");

    // Arrangement: the title memo with its font button; below a divider line, a panel with
    // the picture choice and the two export buttons.
    auto *Layout = new QVBoxLayout(Page);
    Layout->addWidget(new QLabel("Title", Page));
    auto *TitleRow = new QHBoxLayout;
    TitleRow->addWidget(GeneralTitle_UIMemo, 1);
    auto *TitleButtons = new QVBoxLayout;
    TitleButtons->addWidget(GeneralTitleFont_UIButton);
    TitleButtons->addStretch(1);
    TitleRow->addLayout(TitleButtons);
    Layout->addLayout(TitleRow, 1);

    auto *Divider = new QFrame(Page);
    Divider->setFrameShape(QFrame::HLine);
    Divider->setFrameShadow(QFrame::Sunken);
    Layout->addWidget(Divider);

    auto *ExportPanel = new QFrame(Page);
    ExportPanel->setObjectName("GeneralImage_UIPanel");
    auto *ExportRow = new QHBoxLayout(ExportPanel);
    // Zero margins line the panel's content up with the title and the divider above it.
    ExportRow->setContentsMargins(0, 0, 0, 0);
    ExportRow->addWidget(GeneralImageSelect_UIRadioGroup);
    auto *ExportButtons = new QVBoxLayout;
    ExportButtons->addStretch(1);
    ExportButtons->addWidget(Button3);
    ExportButtons->addWidget(GeneralCopyToClipboard_UIButton);
    ExportRow->addLayout(ExportButtons);
    ExportRow->addStretch(1);
    Layout->addWidget(ExportPanel);

    auto *Parameters = new QHBoxLayout;
    Parameters->addWidget(Save_ini_UIButton);
    Parameters->addWidget(Read_ini_UIButton);
    Parameters->addStretch(1);
    Layout->addLayout(Parameters);
}

void TqxChartProperties_Form::ConnectGeneralPage()
{
    Bind(GeneralTitle_UIMemo, &QPlainTextEdit::textChanged, &TqxChartProperties_Form::GeneralTitle_UIMemoChange);
    Bind(GeneralTitleFont_UIButton, &QPushButton::clicked, &TqxChartProperties_Form::GeneralTitleFont_UIButtonClick);
    Bind(GeneralCopyToClipboard_UIButton, &QPushButton::clicked,
         &TqxChartProperties_Form::GeneralCopyToClipboard_UIButtonClick);
    Bind(Button3, &QPushButton::clicked, &TqxChartProperties_Form::Button3Click);
}

// The picture covers the top-level window that holds the chart. Without a chart the result is a
// null QImage.
QImage TqxChartProperties_Form::GetApplicationImage() const
{
    if (!Chart)
        return QImage();
    return WindowPicture(*Chart->window());
}

// Ext is compared with its leading dot. A name such as plot.JPEG is written, while plot.png is
// passed over with neither a file nor a message.
void TqxChartProperties_Form::SaveImageAsJpeg(const QImage &Bitmap, const std::string &FileName)
{
    const std::string Ext = ExtractFileExt(FileName);
    if (SameTextIgnoringCase(Ext, ".jpg") || SameTextIgnoringCase(Ext, ".jpeg"))
        SaveJpegFile(Bitmap, FileName);
}

void TqxChartProperties_Form::TabSheet_GeneralShow(QObject * /*Sender*/)
{
    if (!Chart)
        return;
    // Setting the memo runs its change handler, which gives the same lines back to the title.
    GeneralTitle_UIMemo->setPlainText(ToScreenText(Chart->Model().Title().Text()));
}

void TqxChartProperties_Form::GeneralTitle_UIMemoChange(QObject * /*Sender*/)
{
    // The whole text is handed over as UTF-8 with newlines between the lines, so an emptied memo
    // empties the title.
    if (Chart)
        Chart->Model().Title().SetText(GeneralTitle_UIMemo->toPlainText().toStdString());
}

void TqxChartProperties_Form::GeneralTitleFont_UIButtonClick(QObject * /*Sender*/)
{
    if (!Chart)
        return;
    // The dialog edits a copy. The title is looked up again afterwards, so no reference into the
    // model is held while the dialog is open.
    TChartFont Font = Chart->Model().Title().Font();
    if (Dialogs().ExecuteFontDialog(this, Font))
        Chart->Model().Title().SetFont(Font);
}

void TqxChartProperties_Form::GeneralCopyToClipboard_UIButtonClick(QObject * /*Sender*/)
{
    if (!Chart)
        return;
    if (GeneralImageSelect_UIRadioGroup->ItemIndex() == 0)
        CopyChartToClipboard(*Chart);
    else
        CopyPictureToClipboard(GetApplicationImage());
}

void TqxChartProperties_Form::Button3Click(QObject * /*Sender*/)
{
    if (!Chart)
        return;
    // Read once, so that the filter, the name check and the export below agree on what is being
    // saved.
    const bool JustTheGraph = GeneralImageSelect_UIRadioGroup->ItemIndex() == 0;
    const std::string &Filter = JustTheGraph ? SaveChartFilter : SaveImageFilter;
    // Only the name's extension decides the kind of file; a name this program cannot write
    // gets a message and nothing is written.
    const std::string Name = AskExportFileName(this, Filter, FSaveFilterIndex, [JustTheGraph](const std::string &N) {
        if (JustTheGraph)
            CheckChartExportFileName(N);
        else
            CheckExportFileName(N);
    });
    // An empty name means that there is no file to write.
    if (Name.empty())
        return;
    if (JustTheGraph) {
        // The JPEG and PNG pictures are drawn over the window colour, the bitmap over white.
        ExportChart(*Chart, Name, QApplication::palette().color(QPalette::Base));
    } else {
        // The window is captured here, after the file dialog has returned, so the picture shows
        // its state at that moment.
        ExportPicture(GetApplicationImage(), Name);
    }
}
