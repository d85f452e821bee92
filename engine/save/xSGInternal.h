// Shared between the save session's source files.
#pragma once

#include "engine/save/xSaveGame.h"

constexpr uint32_t XSG_SAVE_VERSION = 1;  // value of the version block

namespace xsg_detail {

st_XSAVEGAME_DATA& session();
bool open(const st_XSAVEGAME_DATA* xsg);
void clearLeaders();

}  // namespace xsg_detail
