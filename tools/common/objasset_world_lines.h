#pragma once
// The words of the scene description's world lines (docs/object-assets.md):
// move points, portals, surfaces and mappers, motions, model information and
// animation lists.
// Each reads tok[first...] and fails with the reason in `why`.

#include "tools/common/world_assets.h"

#include <string>
#include <vector>

namespace objwrite {

// X,Y,Z [weight=N] [on=N] [curve=N] [delay=F] [zone=F] [arena=F] [NEXT...]
bool ParseMovePointWords(const std::vector<std::string>& tok, size_t first, MovePointFields* f, std::string* why);
// MARKER SCENE [camera=NAME] [angle=DEGREES]
bool ParsePortalWords(const std::vector<std::string>& tok, size_t first, PortalFields* f, std::string* why);
// [damage=N] [sticky=N] [damageflags=N] [slide=START,STOP] [physics=N]
// [friction=F] [on=0|1] [oob=SECONDS]
bool ParseSurfaceWords(const std::vector<std::string>& tok, size_t first, SurfaceFields* f, std::string* why);
// SURFACE:MATERIAL...
bool ParseMapperWords(const std::vector<std::string>& tok, size_t first, std::vector<MapperRow>* rows,
                      std::string* why);
// KIND [KEY=VALUE...]
bool ParseMotionWords(const std::vector<std::string>& tok, size_t first, MotionFields* m, std::string* why);
// [atbl=NAME] [count=N] MODEL[:FLAGS[:PARENT[:BONE]]]...
bool ParseModelInfoWords(const std::vector<std::string>& tok, size_t first, ModelInfo* info, std::string* why);
// Up to ten animations, "0" for none.
bool ParseAnimListWords(const std::vector<std::string>& tok, size_t first, std::vector<uint32_t>* anims,
                        std::string* why);

}  // namespace objwrite
