#pragma once
// The text tests' disc: the font package the build renders and the scene
// "TXT1" built from text_scene.txt with our tools, with the texture
// "pic_checker" and the model "pic_box".
#include <cstdint>
#include <string>

#include "game/text/xTextBox.h"

namespace textenv {

// Writes the disc (once per process), loads the font package and builds the fonts.
void UseFonts();
// Enters and leaves the scene "TXT1" (fonts first).
void EnterScene();
void LeaveScene();
// Enters and leaves the scene "TLK1" of talk_scene.txt: talk and task boxes.
void EnterTalkScene();
void LeaveTalkScene();

// A box of font 1 over the given width with the text.
xtextbox Box(const char* text, float width, uint32_t flags = 0, float charWidth = 0.02f);
// The plain text of each line of a layout, drawn jots only, tags left out.
std::string LineText(const xtextbox::layout& l, uint32_t line);

// Checksum of the frame buffer (640 x 528 colours).
uint32_t FrameChecksum();
// Writes the frame buffer as a PNG when TEXT_FRAME_DIR is set (to look at it).
void SaveFrame(const char* name);

}  // namespace textenv
