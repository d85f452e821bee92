#include "game/shell/zMain.h"

#include <cstring>

#include "engine/ini/xIni.h"
#include "game/camera/zCamera.h"
#include "game/shell/zGlobals.h"

void zMainMemLvlChkCB() {}

void zMainInitGlobals() { std::memset(&globals, 0, sizeof(globals)); }

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;

void readFloat(const xIniFile* ini, const char* key, float& value) { value = xIniGetFloat(ini, key, value); }

// An angle kept in radians, written in the file in degrees or radians.
void readAngle(const xIniFile* ini, const char* key, float& radians, bool degrees) {
    if (degrees) radians = xIniGetFloat(ini, key, radians / kDegToRad) * kDegToRad;
    else radians = xIniGetFloat(ini, key, radians);
}

}  // namespace

void zMainParseINIGlobals(xIniFile* ini) {
    readFloat(ini, "zcam_pad_pyaw_scale", zcam_pad_pyaw_scale);
    readFloat(ini, "zcam_pad_pitch_scale", zcam_pad_pitch_scale);
    // A file that has the high-bounce pitch writes its pitches in degrees;
    // older files wrote them in radians.
    const bool degrees = xIniGetFloat(ini, "zcam_highbounce_pitch", 180.0f) != 180.0f;
    struct Setting {
        const char* d;
        const char* h;
        const char* pitch;
        float* dv;
        float* hv;
        float* pv;
    };
    const Setting settings[] = {
        {"zcam_near_d", "zcam_near_h", "zcam_near_pitch", &zcam_near_d, &zcam_near_h, &zcam_near_pitch},
        {"zcam_far_d", "zcam_far_h", "zcam_far_pitch", &zcam_far_d, &zcam_far_h, &zcam_far_pitch},
        {"zcam_above_d", "zcam_above_h", "zcam_above_pitch", &zcam_above_d, &zcam_above_h, &zcam_above_pitch},
        {"zcam_below_d", "zcam_below_h", "zcam_below_pitch", &zcam_below_d, &zcam_below_h, &zcam_below_pitch},
        {"zcam_highbounce_d", "zcam_highbounce_h", "zcam_highbounce_pitch", &zcam_highbounce_d, &zcam_highbounce_h,
         &zcam_highbounce_pitch},
        {"zcam_wall_d", "zcam_wall_h", "zcam_wall_pitch", &zcam_wall_d, &zcam_wall_h, &zcam_wall_pitch},
    };
    for (const Setting& s : settings) {
        readFloat(ini, s.d, *s.dv);
        readFloat(ini, s.h, *s.hv);
        readAngle(ini, s.pitch, *s.pv, degrees);
    }
    readAngle(ini, "zcam_overrot_min", zcam_overrot_min, true);
    readAngle(ini, "zcam_overrot_mid", zcam_overrot_mid, true);
    readAngle(ini, "zcam_overrot_max", zcam_overrot_max, true);
    readFloat(ini, "zcam_overrot_rate", zcam_overrot_rate);
    readFloat(ini, "zcam_overrot_tstart", zcam_overrot_tstart);
    readFloat(ini, "zcam_overrot_tend", zcam_overrot_tend);
    readFloat(ini, "zcam_overrot_velmin", zcam_overrot_velmin);
    readFloat(ini, "zcam_overrot_velmax", zcam_overrot_velmax);
    readFloat(ini, "zcam_overrot_tmanual", zcam_overrot_tmanual);
    readFloat(ini, "xcam_collis_radius", xcam_collis_radius);
    readFloat(ini, "xcam_collis_stiffness", xcam_collis_stiffness);
    readFloat(ini, "gSkipTimeFlythrough", gSkipTimeFlythrough);
}
