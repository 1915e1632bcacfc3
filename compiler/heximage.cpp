// SPDX-License-Identifier: GPL-3.0-or-later
// The HEX image around the code records.
#include "compiler/heximage.h"

#include "compiler/crc.h"
#include "compiler/firmware.h"
#include "editor/programtext.h"

namespace movaldo::compiler {

namespace {

void appendLine(QString& image, std::string_view row)
{
    image += QLatin1StringView(row.data(), qsizetype(row.size()));
    image += QStringLiteral("\r\n");
}

} // namespace

QString BuildHexImage(QStringView records, const HexChoices& choices)
{
    QString image;
    // An estimate only: FinishRecord and the CR LF lengthen each code record, and QString grows
    // past the reserve when it has to.
    image.reserve(records.size() + 48 * 27);
    for (int row = 0; row < int(kFirmwareRows.size()); ++row)
        appendLine(image,
                   row == kSwitchedRowIndex ? row12(choices.sortieInversee) : kFirmwareRows[row]);
    for (const editor::ProgramLine& line : editor::cutLines(records)) {
        // A record of 12 characters comes back as 14, and the line end must follow those added
        // digits.
        image += FinishRecord(line.text);
        image += QStringLiteral("\r\n");
    }
    appendLine(image, configRecord(choices.quartz, choices.protect));
    // This stays last, since a HEX reader stops at the end record.
    appendLine(image, kEndRecord);
    return image;
}

} // namespace movaldo::compiler
