#pragma once
// Debug trace points. They print nothing; the texts document the cases.
template <typename... Args>
inline void hlpTRACE(int, const char*, int, const char*, Args...) {}
template <typename... Args>
inline void hlpTRACE2(const char*, Args...) {}
