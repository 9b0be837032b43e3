// SPDX-License-Identifier: MIT
#include "gui/text_codec.h"

#include <QByteArray>
#include <QFile>
#include <QTextDocument>

#include "io/text_decoding.h"

namespace dxfcut {

// Converts between the core's byte strings and QString. Drawing text passes through UTF-8 helpers,
// while paths use QFile's own name encoding in both directions.
QString DecodeWindows1252(std::string_view bytes) { return QString::fromStdString(Utf8FromWindows1252(bytes)); }

QString DecodeUtf8Text(std::string_view bytes) { return QString::fromStdString(Utf8Text(bytes)); }

QString DecodePath(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string EncodePath(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString PlainTip(const QString& text) {
  // "<b>" becomes "&lt;b&gt;" inside a paragraph; text that does not look rich is returned
  // unchanged.
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

}  // namespace dxfcut
