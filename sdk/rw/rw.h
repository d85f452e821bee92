#pragma once
// The graphics middleware core in one include.
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rp_geometry.h"
#include "sdk/rw/rp_world.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/rw_engine.h"
#include "sdk/rw/rw_frame.h"
#include "sdk/rw/rw_immediate.h"
#include "sdk/rw/rw_raster.h"
#include "sdk/rw/rw_renderstate.h"
#include "sdk/rw/rw_stream.h"
#include "sdk/rw/rw_types.h"
#include "sdk/rw/rp_intersect.h"
