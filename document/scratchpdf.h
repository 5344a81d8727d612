#pragma once

#include "document/pdfpagewriter.h"

#include <QString>
#include <QTemporaryFile>

#include <memory>

class QPdfWriter;

namespace zolb::document {

// A PDF made for the archive: drawn into a scratch file of its own beside its final place, written
// through to the disk, and put in place only when asked. Until then nobody sees it; a dropped or
// failed one leaves nothing behind.
class ScratchPdf
{
public:
    // finalPath: where the document goes once placed, such as ruta/pdf/<number>.pdf.
    explicit ScratchPdf(const QString &finalPath);
    ~ScratchPdf();

    // False with errorString() when the scratch file could not be made.
    bool isValid() const { return m_device != nullptr; }
    PageDevice &device() { return *m_device; }
    // An entry of the document's information dictionary, set before it is ended.
    void setInfo(const QByteArray &key, const QString &value)
    {
        if (m_device)
            m_device->setInfo(key, value);
    }

    // Ends the document and writes it through to the disk. False with errorString().
    bool finish() { return end() && sync(); }
    // The two halves of finish(): the document ended and its bytes handed to the file; then written
    // through to the disk. sync() may run on another thread while the file is read back meanwhile.
    bool end();
    bool sync();
    // The finished file's bytes, and their replacement by a version of them (the signed one),
    // written through to the disk. False with errorString().
    QByteArray contents();
    bool replaceContents(const QByteArray &bytes);
    // Renames the finished file over finalPath (an earlier document of that name is replaced in one
    // step) and makes the rename durable. False with errorString(); the scratch file is then gone.
    bool place();
    void discard();

    QString scratchPath() const { return m_scratch.fileName(); }
    QString finalPath() const { return m_finalPath; }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &text);

    QString m_finalPath;
    QTemporaryFile m_scratch;
    std::unique_ptr<PdfPageWriter> m_device;
    QString m_error;
    bool m_ended = false;
    bool m_finished = false;
};

// Where the scratch files of documents bound for documentFolder are made: a folder of their own on
// the same disk, so a rename puts them in place and a cleanup never lists the whole archive.
QString scratchFolder(const QString &documentFolder);
// The name pattern of the scratch files of a document bound for finalPath (for QTemporaryFile).
QString scratchTemplate(const QString &finalPath);

// The page setup of an extract PDF drawn through Qt's writer: letter, portrait, no margins.
void setUpExtractPdf(QPdfWriter &writer, const QString &title);

// Makes what was written to the file at path durable; false when the disk refused.
bool syncToDisk(const QString &path);
// Makes a rename or removal inside folder durable.
bool syncFolder(const QString &folder);

// Locks a scratch file for as long as it is open, so that a cleaner knows it is being written.
bool lockScratchFile(int handle);

// Scratch files of documents bound for documentFolder that a stopped program left behind: those no
// living program holds locked. Removes them; returns how many.
int removeAbandonedScratchFiles(const QString &documentFolder);

} // namespace zolb::document
