/*
 * Turns a QImage into JPEG bytes through libjpeg and saves them. Assign flattens the picture to
 * RGB888, Encode passes its rows to Compress, and SaveToFile writes the result. A fatal libjpeg
 * error jumps back into Compress, which returns false with the message; Encode then raises it as
 * an EqxError. Assign has to come first, as Encode throws on a null picture.
 */
#include "qxJpeg.h"

#include "qxErrors.h"
#include "qxImageExport.h"

#include <QIODevice>
#include <QPainter>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to
// the encoder with the message kept.
struct TJpegError {
    // Must stay the first member: ErrorExit casts libjpeg's pointer to it back to the whole
    // TJpegError.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr Info)
{
    auto *Error = reinterpret_cast<TJpegError *>(Info->err);
    (*Info->err->format_message)(Info, Error->Message);
    std::longjmp(Error->Jump, 1);
}

// Silences libjpeg's warnings on standard error.
void OutputMessage(j_common_ptr) {}

// Compresses rows of 24-bit RGB. Only plain C data lives in this frame, so the jump back from
// ErrorExit skips no destructor. On success *Out is a malloc'ed buffer the caller frees.
bool Compress(const unsigned char *Rgb, int Width, int Height, int Stride, int Quality, bool Progressive,
              unsigned char **Out, unsigned long *OutSize, char *Message)
{
    jpeg_compress_struct Info;
    TJpegError Error;
    Info.err = jpeg_std_error(&Error.Manager);
    Error.Manager.error_exit = ErrorExit;
    Error.Manager.output_message = OutputMessage;
    Error.Message[0] = '\0';
    *Out = nullptr;
    *OutSize = 0;
    // Returns 0 when set and 1 after ErrorExit's jump. It has to precede the first libjpeg call
    // that can fail, or the jump would have no valid target.
    if (setjmp(Error.Jump)) {
        jpeg_destroy_compress(&Info);
        std::free(*Out);
        *Out = nullptr;
        std::snprintf(Message, JMSG_LENGTH_MAX, "%s", Error.Message);
        return false;
    }
    jpeg_create_compress(&Info);
    jpeg_mem_dest(&Info, Out, OutSize);
    Info.image_width = static_cast<JDIMENSION>(Width);
    Info.image_height = static_cast<JDIMENSION>(Height);
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    // Reads in_color_space, so that is set before; it also resets quality and scan script, so
    // those are chosen after.
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, Quality, TRUE);
    if (Progressive)
        jpeg_simple_progression(&Info);
    jpeg_start_compress(&Info, TRUE);
    while (Info.next_scanline < Info.image_height) {
        // Stride, not Width * 3, separates rows, since QImage pads them to four bytes: 5 pixels
        // take 15 bytes but a stride of 16. Widening first keeps the offset from overflowing int.
        JSAMPROW Row = const_cast<JSAMPROW>(Rgb + static_cast<std::size_t>(Info.next_scanline) * Stride);
        jpeg_write_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    return true;
}

} // namespace

void TqxJPEGImage::Assign(const QImage &Picture)
{
    if (Picture.isNull()) {
        FPicture = QImage();
        return;
    }
    if (Picture.hasAlphaChannel()) {
        QImage Flat(Picture.size(), QImage::Format_RGB888);
        Flat.fill(Qt::white);
        QPainter Painter(&Flat);
        Painter.drawImage(0, 0, Picture);
        // QImage makes a deep copy of an image still being painted on; ending first lets FPicture
        // share Flat's pixels.
        Painter.end();
        FPicture = Flat;
    } else {
        FPicture = Picture.convertToFormat(QImage::Format_RGB888);
    }
    FPicture.setDevicePixelRatio(1.0);
}

QByteArray TqxJPEGImage::Encode() const
{
    if (FPicture.isNull())
        throw EqxError("There is no picture to write as JPEG");
    unsigned char *Buffer = nullptr;
    unsigned long Size = 0;
    char Message[JMSG_LENGTH_MAX] = {};
    if (!Compress(FPicture.constBits(), FPicture.width(), FPicture.height(), static_cast<int>(FPicture.bytesPerLine()),
                  CompressionQuality, ProgressiveEncoding, &Buffer, &Size, Message))
        throw EqxError(std::string("JPEG error: ") + Message);
    // Copies the bytes, so the malloc'ed buffer can be freed straight after.
    QByteArray Bytes(reinterpret_cast<const char *>(Buffer), static_cast<qsizetype>(Size));
    std::free(Buffer);
    return Bytes;
}

void TqxJPEGImage::SaveToFile(const std::string &FileName) const
{
    // Encoding comes first, so a libjpeg error throws before the file writer is called.
    const QByteArray Bytes = Encode();
    WriteExportFile(FileName, [&](QIODevice &Out) { return Out.write(Bytes) == Bytes.size(); });
}

void SaveJpegFile(const QImage &Picture, const std::string &FileName)
{
    TqxJPEGImage Jpeg;
    Jpeg.Assign(Picture);
    Jpeg.SaveToFile(FileName);
}
