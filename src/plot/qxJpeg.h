// The JPEG writer, on libjpeg directly: a picture is written as a 24-bit colour, baseline
// (not progressive) JPEG at quality 90.
#pragma once

#include <QByteArray>
#include <QImage>

#include <string>

class TqxJPEGImage {
public:
    // The settings a new image starts with.
    int CompressionQuality = 90;
    bool ProgressiveEncoding = false;

    // Takes a copy of Picture, converted to 24-bit colour (alpha is laid over white).
    void Assign(const QImage &Picture);
    bool Empty() const { return FPicture.isNull(); }
    int Width() const { return FPicture.width(); }
    int Height() const { return FPicture.height(); }

    // The JPEG file's bytes. Raises EqxError when libjpeg refuses the picture.
    QByteArray Encode() const;
    // Writes the JPEG file through the export's checked writer (see WriteExportFile): a
    // temporary file beside it is renamed over the target only once complete, so a failed save
    // leaves an existing file as it was, and a target that is no regular file is refused.
    // Raises EqxError "Cannot create file <name>[: <reason>]" when the file cannot be written.
    void SaveToFile(const std::string &FileName) const;

private:
    QImage FPicture; // Format_RGB888
};

// Writes Picture to FileName as a JPEG with the settings above.
void SaveJpegFile(const QImage &Picture, const std::string &FileName);
