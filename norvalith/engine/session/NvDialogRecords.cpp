#include "NvDialogRecords.h"

#include "CDocumentUi.h"
#include "NvFormat.h"
#include "NvMessageBox.h"

#include <cstring>

namespace {
const char kPathTooLong[] = "The path of the %s is too long for the dialog (%zu bytes; at most %d):\n\n%s";
}

void NvCopyToRecord(char* buffer, std::size_t size, const std::string& text)
{
    if (!buffer || size == 0) return;
    std::size_t n = std::strlen(text.c_str());
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string NvRecordText(const char* buffer, std::size_t size)
{
    if (!buffer) return std::string();
    std::size_t n = 0;
    while (n < size && buffer[n] != '\0') ++n;
    return std::string(buffer, n);
}

bool NvRecordPathsFit(CDocumentUi& ui, std::initializer_list<std::pair<const char*, const std::string*>> paths)
{
    for (const auto& [what, path] : paths) {
        if (path->size() < NVDG_TEXT_PATH && path->find('\0') == std::string::npos) continue;
        ui.MessageBox(NvFormat(kPathTooLong, what, path->size(), NVDG_TEXT_PATH - 1, path->c_str()),
                      NvMb::Ok | NvMb::IconWarning);
        return false;
    }
    return true;
}

bool NvLoadChosenMaterial(const std::string& database, const std::string& type, const std::string& name,
                          CMaterial& material)
{
    CMaterial chosen(database);
    auto load = [&](const auto& how) {
        chosen = CMaterial(database);
        return how(chosen);
    };
    const bool found = load([&](CMaterial& m) { return m.LoadInType(type, name, 0); }) ||
                       load([&](CMaterial& m) { return m.LoadInType(type, name, 1); }) ||
                       load([&](CMaterial& m) { return m.LoadByName(name, 0); }) ||
                       load([&](CMaterial& m) { return m.LoadByName(name, 1); });
    if (found) material = chosen;
    return found;
}
