// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252, the single-byte charset of program files, without loss: every byte decodes to
// one character and encodes back to itself, the five bytes the charset leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) included, which stand for the characters of the same code.
#pragma once

#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace movaldo::storage {

QString decodeWindows1252(QByteArrayView bytes);

// Nullopt when a character has no byte; `badOffset` then says where the first one stands.
std::optional<QByteArray> encodeWindows1252(QStringView text, qsizetype* badOffset = nullptr);

} // namespace movaldo::storage
