#pragma once

#include <QByteArray>
#include <QString>

namespace halcyra {

class Form1;

// The key the stored sample list is scrambled with.
inline const QString kScramblingKey = QStringLiteral("tamblore");

// Scrambling of the stored sample list. Works on the text's UTF-8 bytes: each byte (1..255) is
// shifted by the key's byte at the same position (cycling through the key) within 1..255 and
// stored as the character of that code (U+0001..U+00FF). Raises "Overflow" for 32767 bytes or
// more. Both let the window process pending events once per byte.
QString ScrambleText(const QString& text, const QString& key);
QString UnscrambleText(const QString& text, const QString& key);
// The byte-level walk behind both: `direction` +1 scrambles, -1 unscrambles.
QByteArray ShiftBytes(const QByteArray& bytes, const QByteArray& key, int direction);

// The program's sample folder, with a trailing separator.
QString SampleFolder(const Form1& form);

// Takes the list of the sample folder's files and stores it, scrambled, under "Snapshot".
void StoreSampleList(Form1& form);
// Appends each stored sample file that exists and is not yet listed, then offers to open the
// sample folder.
void AddSampleFiles(Form1& form);
// "Load Sample/Example Files".
void PushButton5_Click(Form1& form);

}  // namespace halcyra
