#pragma once
// The built-in markup tags, shared by the tag table and the tag modules.
#include <cstddef>

#include "game/text/xTextBox.h"

const xtextbox::tag_type* xtextbox_builtin_tags();
size_t xtextbox_builtin_tag_count();

// Parse operations of the tag modules.
void xtextbox_parse_insert(xtextbox::jot& j, const xtextbox& tb, const xtextbox& ctb, const xtextbox::split_tag& ti);
void xtextbox_parse_insert_hash(xtextbox::jot& j, const xtextbox& tb, const xtextbox& ctb,
                                const xtextbox::split_tag& ti);
void xtextbox_parse_timer(xtextbox::jot& j, const xtextbox& tb, const xtextbox& ctb, const xtextbox::split_tag& ti);
void xtextbox_parse_tex(xtextbox::jot& j, const xtextbox& tb, const xtextbox& ctb, const xtextbox::split_tag& ti);
void xtextbox_reset_tex(xtextbox::jot& j, const xtextbox& tb, const xtextbox& ctb, const xtextbox::split_tag& ti);
void xtextbox_parse_model(xtextbox::jot& j, const xtextbox& tb, const xtextbox& ctb, const xtextbox::split_tag& ti);
void xtextbox_reset_model(xtextbox::jot& j, const xtextbox& tb, const xtextbox& ctb, const xtextbox::split_tag& ti);

// Writes n bytes into a jot's context when the layout has room for them;
// false (and the jot keeps no context) otherwise.
bool xtextbox_set_context(xtextbox::jot& j, const void* data, size_t n);
