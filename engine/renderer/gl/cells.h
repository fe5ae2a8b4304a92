#pragma once
// The cells the renderer calls OpenGL through: one GL pointer cell per OpenGL 1.1 function (slot
// order = the names in ASCII order), its real-entry cell and logging wrapper, the window-system
// cells and the extension cells. Every GL call reads its cell at the call (stdcall), so logging
// and tests can redirect it.
#include <cstdint>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

struct GlSlot {
  const char* name;
  uint32_t cell;        // GL pointer cell
  uint32_t real_entry;  // what the library returned
  uint32_t wrapper;     // the logging wrapper
  uint32_t log_text;    // its fprintf format; 0: none in the image (a supplied one)
  uint32_t arg_bytes;   // what the function pops; 0: no arguments (its wrapper ends in a jump)
};

inline constexpr uint32_t kGlSlotCount = 336;
inline constexpr GlSlot kGlSlots[kGlSlotCount] = {
    {"glAccum", 0xcdb9e4, 0x72e284, 0x468fb0, 0x4f5694, 8},
    {"glAlphaFunc", 0xcdb890, 0x72d880, 0x468fe0, 0x4f56a0, 8},
    {"glAreTexturesResident", 0xcdb86c, 0xcdbaf8, 0x469020, 0x4f56bc, 12},
    {"glArrayElement", 0xcdb8f0, 0x72e338, 0x469050, 0x4f56d4, 4},
    {"glBegin", 0xcdbc54, 0x72d778, 0x469080, 0x4f56e4, 4},
    {"glBindTexture", 0xcdb9a0, 0x72d878, 0x469300, 0x4f5790, 8},
    {"glBitmap", 0xcdbb0c, 0x72e274, 0x469330, 0x4f57ac, 28},
    {"glBlendFunc", 0xcdba70, 0x72d88c, 0x469370, 0x4f57b8, 8},
    {"glCallList", 0xcdbb48, 0x72e1d8, 0x469660, 0x4f5840, 4},
    {"glCallLists", 0xcdb9d8, 0x72d898, 0x469690, 0x4f5854, 12},
    {"glClear", 0xcdba60, 0x72e300, 0x4696c0, 0x4f58c8, 4},
    {"glClearAccum", 0xcdb888, 0x72d6a4, 0x469770, 0x4f58dc, 16},
    {"glClearColor", 0xcdbb94, 0x72d8b8, 0x4697a0, 0x4f58ec, 16},
    {"glClearDepth", 0xcdb8cc, 0x72d73c, 0x4697d0, 0x4f58fc, 8},
    {"glClearIndex", 0xcdb73c, 0x72e280, 0x469800, 0x4f5910, 4},
    {"glClearStencil", 0xcdb8ec, 0x72e2d0, 0x469830, 0x4f5920, 4},
    {"glClipPlane", 0xcdbb3c, 0x72d67c, 0x469860, 0x4f5938, 8},
    {"glColor3b", 0xcdbb58, 0x72e198, 0x469890, 0x4f5948, 12},
    {"glColor3bv", 0xcdbc68, 0x72e37c, 0x4698c0, 0x4f5954, 4},
    {"glColor3d", 0xcdbb64, 0x72e1b4, 0x4698f0, 0x4f5960, 24},
    {"glColor3dv", 0xcdbcb4, 0x72e358, 0x469930, 0x4f596c, 4},
    {"glColor3f", 0xcdb7ec, 0x72e1b0, 0x469960, 0x4f5978, 12},
    {"glColor3fv", 0xcdbc9c, 0x72e364, 0x469990, 0x4f5984, 4},
    {"glColor3i", 0xcdb804, 0x72e1e4, 0x4699c0, 0x4f5990, 12},
    {"glColor3iv", 0xcdbc34, 0x72e2c8, 0x4699f0, 0x4f599c, 4},
    {"glColor3s", 0xcdb80c, 0x72e1dc, 0x469a20, 0x4f59a8, 12},
    {"glColor3sv", 0xcdbb14, 0x72e308, 0x469a50, 0x4f59b4, 4},
    {"glColor3ub", 0xcdbb20, 0x72e2fc, 0x469a80, 0x4f59c0, 12},
    {"glColor3ubv", 0xcdb744, 0x72d770, 0x469ab0, 0x4f59cc, 4},
    {"glColor3ui", 0xcdbb1c, 0x72e304, 0x469ae0, 0x4f59dc, 12},
    {"glColor3uiv", 0xcdb720, 0x72d738, 0x469b10, 0x4f59e8, 4},
    {"glColor3us", 0xcdbb30, 0x72e2f4, 0x469b40, 0x4f59f8, 12},
    {"glColor3usv", 0xcdb85c, 0x72d724, 0x469b70, 0x4f5a04, 4},
    {"glColor4b", 0xcdb7e8, 0x72e1ac, 0x469ba0, 0x4f5a14, 16},
    {"glColor4bv", 0xcdbc98, 0x72e360, 0x469bd0, 0x4f5a20, 4},
    {"glColor4d", 0xcdb7f8, 0x72e1f0, 0x469c00, 0x4f5a2c, 32},
    {"glColor4dv", 0xcdbc3c, 0x72e2c4, 0x469c50, 0x4f5a38, 4},
    {"glColor4f", 0xcdb800, 0x72e1ec, 0x469c80, 0x4f5a44, 16},
    {"glColor4fv", 0xcdbc28, 0x72e2dc, 0x469ce0, 0x4f5a60, 4},
    {"glColor4i", 0xcdb808, 0x72e1f4, 0x469d30, 0x4f5a7c, 16},
    {"glColor4iv", 0xcdbc44, 0x72e2ac, 0x469d60, 0x4f5a88, 4},
    {"glColor4s", 0xcdb810, 0x72e180, 0x469d90, 0x4f5a94, 16},
    {"glColor4sv", 0xcdbb24, 0x72e270, 0x469dc0, 0x4f5aa0, 4},
    {"glColor4ub", 0xcdbb34, 0x72e2f0, 0x469df0, 0, 16},
    {"glColor4ubv", 0xcdb850, 0x72d720, 0x469e20, 0x4f5aac, 4},
    {"glColor4ui", 0xcdbb28, 0x72e2f8, 0x469e50, 0x4f5abc, 16},
    {"glColor4uiv", 0xcdb840, 0x72d70c, 0x469e80, 0x4f5ac8, 4},
    {"glColor4us", 0xcdbb10, 0x72e278, 0x469eb0, 0x4f5ad8, 16},
    {"glColor4usv", 0xcdb7bc, 0x72d6e8, 0x469ee0, 0x4f5ae4, 4},
    {"glColorMask", 0xcdba48, 0x72e220, 0x469f10, 0x4f5af4, 16},
    {"glColorMaterial", 0xcdb878, 0x72d77c, 0x469f40, 0x4f5b04, 8},
    {"glColorPointer", 0xcdba18, 0x72d79c, 0x469f70, 0x4f5b18, 16},
    {"glCopyPixels", 0xcdba5c, 0x72d7f0, 0x46a030, 0x4f5bb8, 20},
    {"glCopyTexImage1D", 0xcdb7cc, 0x72e29c, 0x46a070, 0x4f5bc8, 28},
    {"glCopyTexImage2D", 0xcdb7d4, 0x72e290, 0x46a0b0, 0x4f5bdc, 32},
    {"glCopyTexSubImage1D", 0xcdbac4, 0x72e238, 0x46a100, 0x4f5bf0, 24},
    {"glCopyTexSubImage2D", 0xcdbac0, 0x72e214, 0x46a140, 0x4f5c08, 32},
    {"glCullFace", 0xcdbb8c, 0x72e28c, 0x46a190, 0x4f5c20, 4},
    {"glDeleteLists", 0xcdbc58, 0x72d860, 0x46a1d0, 0x4f5c40, 8},
    {"glDeleteTextures", 0xcdbaf0, 0x72e288, 0x46a200, 0x4f5c50, 8},
    {"glDepthFunc", 0xcdb7e4, 0x72d6a0, 0x46a230, 0x4f5c64, 4},
    {"glDepthMask", 0xcdbcbc, 0x72e2e0, 0x46a2d0, 0x4f5cd4, 4},
    {"glDepthRange", 0xcdb844, 0x72dd2c, 0x46a310, 0x4f5d18, 16},
    {"glDisable", 0xcdbc18, 0x72d764, 0x46a360, 0x4f5d30, 4},
    {"glDisableClientState", 0xcdbaf4, 0x72e2ec, 0x46a4f0, 0x4f5de8, 4},
    {"glDrawArrays", 0xcdbb88, 0x72d7a0, 0x46a680, 0x4f5e04, 12},
    {"glDrawBuffer", 0xcdbb38, 0x72d7cc, 0x46a6b0, 0x4f5e14, 4},
    {"glDrawElements", 0xcdb7c0, 0x72e318, 0x46a6e0, 0x4f5e24, 16},
    {"glDrawPixels", 0xcdb764, 0x72dd00, 0x46a7a0, 0x4f5e48, 20},
    {"glEdgeFlag", 0xcdba6c, 0x72d69c, 0x46a7e0, 0x4f5e58, 4},
    {"glEdgeFlagPointer", 0xcdb99c, 0x72e35c, 0x46a810, 0x4f5e64, 8},
    {"glEdgeFlagv", 0xcdb94c, 0x72d72c, 0x46a840, 0x4f5e78, 4},
    {"glEnable", 0xcdb7c4, 0x72d768, 0x46a870, 0x4f5e88, 4},
    {"glEnableClientState", 0xcdbbc4, 0x72d844, 0x46aa00, 0x4f5e98, 4},
    {"glEnd", 0xcdb820, 0x72d850, 0x46ab90, 0x4f5eb4, 0},
    {"glEndList", 0xcdb794, 0x72e234, 0x46abb0, 0x4f5ebc, 0},
    {"glEvalCoord1d", 0xcdbb60, 0x72d6b4, 0x46abd0, 0x4f5ec8, 8},
    {"glEvalCoord1dv", 0xcdb95c, 0x72d74c, 0x46ac00, 0x4f5ed8, 4},
    {"glEvalCoord1f", 0xcdbb54, 0x72d874, 0x46ac30, 0x4f5ee8, 4},
    {"glEvalCoord1fv", 0xcdb928, 0x72d734, 0x46ac60, 0x4f5ef8, 4},
    {"glEvalCoord2d", 0xcdbb50, 0x72d870, 0x46ac90, 0x4f5f08, 16},
    {"glEvalCoord2dv", 0xcdb908, 0x72d760, 0x46acc0, 0x4f5f18, 4},
    {"glEvalCoord2f", 0xcdbb40, 0x72d868, 0x46acf0, 0x4f5f28, 8},
    {"glEvalCoord2fv", 0xcdb944, 0x72d754, 0x46ad20, 0x4f5f38, 4},
    {"glEvalMesh1", 0xcdbc04, 0x72e2cc, 0x46ad50, 0x4f5f48, 12},
    {"glEvalMesh2", 0xcdbc00, 0x72e2d8, 0x46ad80, 0x4f5f58, 20},
    {"glEvalPoint1", 0xcdb814, 0x72d8a8, 0x46adc0, 0x4f5f68, 4},
    {"glEvalPoint2", 0xcdb818, 0x72d8a0, 0x46adf0, 0x4f5f78, 8},
    {"glFeedbackBuffer", 0xcdb84c, 0x72d7ac, 0x46ae20, 0x4f5f88, 12},
    {"glFinish", 0xcdbc1c, 0x72e34c, 0x46ae50, 0x4f5f9c, 0},
    {"glFlush", 0xcdbad4, 0x72d68c, 0x46ae70, 0x4f5fa8, 0},
    {"glFogf", 0xcdbb5c, 0x72e36c, 0x46ae90, 0x4f5fb4, 8},
    {"glFogfv", 0xcdba9c, 0x72e2d4, 0x46aec0, 0x4f5fbc, 8},
    {"glFogi", 0xcdbb44, 0x72e370, 0x46aef0, 0x4f5fc8, 8},
    {"glFogiv", 0xcdbaa4, 0x72e374, 0x46af20, 0x4f5fd0, 8},
    {"glFrontFace", 0xcdbb70, 0x72d748, 0x46af50, 0x4f5fdc, 4},
    {"glFrustum", 0xcdb748, 0x72dccc, 0x46af80, 0x4f5fec, 48},
    {"glGenLists", 0xcdb714, 0xcdb884, 0x46afe0, 0x4f5ff8, 4},
    {"glGenTextures", 0xcdba20, 0x72dd34, 0x46b010, 0x4f6004, 8},
    {"glGetBooleanv", 0xcdba68, 0x72d790, 0x46b040, 0x4f6014, 8},
    {"glGetClipPlane", 0xcdbbfc, 0x72dd3c, 0x46b070, 0x4f6024, 8},
    {"glGetDoublev", 0xcdba14, 0x72e204, 0x46b0a0, 0x4f6034, 8},
    {"glGetError", 0xcdb8f8, 0xcdbbdc, 0x46b0d0, 0x4f6044, 0},
    {"glGetFloatv", 0xcdb834, 0x72dcf8, 0x46b0f0, 0x4f6050, 8},
    {"glGetIntegerv", 0xcdb874, 0x72e320, 0x46b120, 0x4f6060, 8},
    {"glGetLightfv", 0xcdb990, 0x72e21c, 0x46b150, 0x4f6070, 12},
    {"glGetLightiv", 0xcdba04, 0x72e224, 0x46b180, 0x4f6080, 12},
    {"glGetMapdv", 0xcdb74c, 0x72d668, 0x46b1b0, 0x4f6090, 12},
    {"glGetMapfv", 0xcdb77c, 0x72d6a8, 0x46b1e0, 0x4f609c, 12},
    {"glGetMapiv", 0xcdb760, 0x72d6c0, 0x46b210, 0x4f60a8, 12},
    {"glGetMaterialfv", 0xcdb924, 0x72e2b4, 0x46b240, 0x4f60b4, 12},
    {"glGetMaterialiv", 0xcdb90c, 0x72e2e4, 0x46b270, 0x4f60c8, 12},
    {"glGetPixelMapfv", 0xcdbacc, 0x72e378, 0x46b2a0, 0x4f60dc, 8},
    {"glGetPixelMapuiv", 0xcdbc4c, 0x72e1d0, 0x46b2d0, 0x4f60f0, 8},
    {"glGetPixelMapusv", 0xcdbb2c, 0x72e190, 0x46b300, 0x4f6104, 8},
    {"glGetPointerv", 0xcdba58, 0x72e2c0, 0x46b330, 0x4f6118, 8},
    {"glGetPolygonStipple", 0xcdb734, 0x72e2b0, 0x46b360, 0x4f6128, 4},
    {"glGetString", 0xcdba94, 0xcdbc70, 0x46b390, 0x4f6140, 4},
    {"glGetTexEnvfv", 0xcdba64, 0x72d784, 0x46b3c0, 0x4f6150, 12},
    {"glGetTexEnviv", 0xcdba4c, 0x72d788, 0x46b3f0, 0x4f6160, 12},
    {"glGetTexGendv", 0xcdb894, 0x72e24c, 0x46b420, 0x4f6170, 12},
    {"glGetTexGenfv", 0xcdb88c, 0x72e228, 0x46b450, 0x4f6180, 12},
    {"glGetTexGeniv", 0xcdb880, 0x72e22c, 0x46b480, 0x4f6190, 12},
    {"glGetTexImage", 0xcdb848, 0x72dd30, 0x46b4b0, 0x4f61a0, 20},
    {"glGetTexLevelParameterfv", 0xcdbb78, 0x72d81c, 0x46b4f0, 0x4f61b0, 16},
    {"glGetTexLevelParameteriv", 0xcdbb7c, 0x72d820, 0x46b520, 0x4f61cc, 16},
    {"glGetTexParameterfv", 0xcdb980, 0x72d670, 0x46b550, 0x4f61e8, 12},
    {"glGetTexParameteriv", 0xcdb970, 0x72d680, 0x46b580, 0x4f6200, 12},
    {"glHint", 0xcdbc14, 0x72d6b0, 0x46b5b0, 0x4f6218, 8},
    {"glIndexMask", 0xcdb830, 0x72e244, 0x46b5e0, 0x4f6230, 4},
    {"glIndexPointer", 0xcdb8fc, 0x72d7a8, 0x46b610, 0x4f6240, 12},
    {"glIndexd", 0xcdbaa8, 0x72e20c, 0x46b640, 0x4f6250, 8},
    {"glIndexdv", 0xcdb8e0, 0x72e2bc, 0x46b670, 0x4f625c, 4},
    {"glIndexf", 0xcdbab0, 0x72e210, 0x46b6a0, 0x4f6268, 4},
    {"glIndexfv", 0xcdb948, 0x72d704, 0x46b6d0, 0x4f6274, 4},
    {"glIndexi", 0xcdbaac, 0x72e1fc, 0x46b700, 0x4f6280, 4},
    {"glIndexiv", 0xcdb950, 0x72d6f4, 0x46b730, 0x4f628c, 4},
    {"glIndexs", 0xcdbab8, 0x72e248, 0x46b760, 0x4f6298, 4},
    {"glIndexsv", 0xcdb938, 0x72d6d8, 0x46b790, 0x4f62a4, 4},
    {"glIndexub", 0xcdb914, 0x72d6d4, 0x46b7c0, 0x4f62b0, 4},
    {"glIndexubv", 0xcdb9c0, 0x72e27c, 0x46b7f0, 0x4f62bc, 4},
    {"glInitNames", 0xcdbb80, 0x72e1c0, 0x46b820, 0x4f62c8, 0},
    {"glInterleavedArrays", 0xcdbb74, 0x72dd38, 0x46b840, 0x4f62d8, 12},
    {"glIsEnabled", 0xcdbbbc, 0xcdb864, 0x46b870, 0x4f62f0, 4},
    {"glIsList", 0xcdb87c, 0xcdba2c, 0x46b8a0, 0x4f6300, 4},
    {"glIsTexture", 0xcdbb6c, 0xcdba88, 0x46b8d0, 0x4f630c, 4},
    {"glLightModelf", 0xcdb708, 0x72e340, 0x46b900, 0x4f631c, 8},
    {"glLightModelfv", 0xcdbaa0, 0x72e2e8, 0x46b930, 0x4f632c, 8},
    {"glLightModeli", 0xcdb70c, 0x72e348, 0x46b960, 0x4f633c, 8},
    {"glLightModeliv", 0xcdba74, 0x72e2a8, 0x46b990, 0x4f634c, 8},
    {"glLightf", 0xcdba28, 0x72e268, 0x46b9c0, 0x4f635c, 12},
    {"glLightfv", 0xcdbb90, 0x72d8bc, 0x46b9f0, 0x4f6368, 12},
    {"glLighti", 0xcdba24, 0x72e258, 0x46ba20, 0x4f6374, 12},
    {"glLightiv", 0xcdbb9c, 0x72d8c8, 0x46ba50, 0x4f6380, 12},
    {"glLineStipple", 0xcdbc64, 0x72dd24, 0x46ba80, 0x4f638c, 8},
    {"glLineWidth", 0xcdb8a4, 0x72d75c, 0x46bab0, 0x4f639c, 4},
    {"glListBase", 0xcdb704, 0x72d740, 0x46bae0, 0x4f63ac, 4},
    {"glLoadIdentity", 0xcdb780, 0x72e1b8, 0x46bb10, 0x4f63b8, 0},
    {"glLoadMatrixd", 0xcdb858, 0x72d8b0, 0x46bb30, 0x4f63c8, 4},
    {"glLoadMatrixf", 0xcdb854, 0x72d8a4, 0x46bb60, 0x4f63d8, 4},
    {"glLoadName", 0xcdb8dc, 0x72d718, 0x46bb90, 0x4f63e8, 4},
    {"glLogicOp", 0xcdbb68, 0x72e158, 0x46bbc0, 0x4f63f4, 4},
    {"glMap1d", 0xcdb96c, 0x72e294, 0x46bbf0, 0x4f6400, 32},
    {"glMap1f", 0xcdb910, 0x72e298, 0x46bc40, 0x4f640c, 24},
    {"glMap2d", 0xcdb920, 0x72e2a0, 0x46bc80, 0x4f6418, 56},
    {"glMap2f", 0xcdb92c, 0x72e2a4, 0x46bcf0, 0x4f6424, 40},
    {"glMapGrid1d", 0xcdba44, 0x72d8b4, 0x46bd40, 0x4f6430, 20},
    {"glMapGrid1f", 0xcdba3c, 0x72d8ac, 0x46bd80, 0x4f6440, 12},
    {"glMapGrid2d", 0xcdba38, 0x72d89c, 0x46bdb0, 0x4f6450, 40},
    {"glMapGrid2f", 0xcdba34, 0x72d894, 0x46be00, 0x4f6460, 24},
    {"glMaterialf", 0xcdbbf0, 0x72d888, 0x46be40, 0x4f6470, 12},
    {"glMaterialfv", 0xcdb8ac, 0x72d774, 0x46be70, 0x4f6480, 12},
    {"glMateriali", 0xcdbbe8, 0x72d884, 0x46bea0, 0x4f6490, 12},
    {"glMaterialiv", 0xcdb898, 0x72d76c, 0x46bed0, 0x4f64a0, 12},
    {"glMatrixMode", 0xcdb8b4, 0x72dcfc, 0x46bf00, 0x4f64b0, 4},
    {"glMultMatrixd", 0xcdba40, 0x72e19c, 0x46bf30, 0x4f64c0, 4},
    {"glMultMatrixf", 0xcdba10, 0x72e1a8, 0x46bf60, 0x4f64d0, 4},
    {"glNewList", 0xcdb89c, 0x72d744, 0x46bf90, 0x4f64e0, 8},
    {"glNormal3b", 0xcdbbb4, 0x72e16c, 0x46bfc0, 0x4f64ec, 12},
    {"glNormal3bv", 0xcdb838, 0x72dd10, 0x46bff0, 0x4f64f8, 4},
    {"glNormal3d", 0xcdbbac, 0x72e160, 0x46c020, 0x4f6508, 24},
    {"glNormal3dv", 0xcdb824, 0x72dd18, 0x46c060, 0x4f6514, 4},
    {"glNormal3f", 0xcdbbc0, 0x72e168, 0x46c090, 0x4f6524, 12},
    {"glNormal3fv", 0xcdb82c, 0x72dd0c, 0x46c0c0, 0x4f6530, 4},
    {"glNormal3i", 0xcdbc8c, 0x72e178, 0x46c0f0, 0x4f6540, 12},
    {"glNormal3iv", 0xcdb81c, 0x72dd04, 0x46c120, 0x4f654c, 4},
    {"glNormal3s", 0xcdbca8, 0x72e150, 0x46c150, 0x4f655c, 12},
    {"glNormal3sv", 0xcdb7b4, 0x72dcec, 0x46c180, 0x4f6568, 4},
    {"glNormalPointer", 0xcdb9b4, 0x72d8c0, 0x46c1b0, 0x4f6578, 12},
    {"glOrtho", 0xcdb918, 0x72e230, 0x46c1e0, 0x4f658c, 48},
    {"glPassThrough", 0xcdbc40, 0x72d6dc, 0x46c240, 0x4f6598, 4},
    {"glPixelMapfv", 0xcdb724, 0x72d794, 0x46c270, 0x4f65a8, 12},
    {"glPixelMapuiv", 0xcdb7a4, 0x72e380, 0x46c2a0, 0x4f65b8, 12},
    {"glPixelMapusv", 0xcdb738, 0x72e314, 0x46c2d0, 0x4f65c8, 12},
    {"glPixelStoref", 0xcdbc2c, 0x72e14c, 0x46c300, 0x4f65d8, 8},
    {"glPixelStorei", 0xcdbc24, 0x72e154, 0x46c330, 0x4f65e8, 8},
    {"glPixelTransferf", 0xcdbc30, 0x72dcdc, 0x46c360, 0x4f65f8, 8},
    {"glPixelTransferi", 0xcdbc38, 0x72dcd4, 0x46c390, 0x4f660c, 8},
    {"glPixelZoom", 0xcdbae4, 0x72e2b8, 0x46c3c0, 0x4f6620, 8},
    {"glPointSize", 0xcdba80, 0x72d78c, 0x46c3f0, 0x4f6630, 4},
    {"glPolygonMode", 0xcdb91c, 0x72d830, 0x46c420, 0x4f6640, 8},
    {"glPolygonOffset", 0xcdb8c4, 0x72e144, 0x46c450, 0x4f6660, 8},
    {"glPolygonStipple", 0xcdbc0c, 0x72d71c, 0x46c480, 0x4f6674, 4},
    {"glPopAttrib", 0xcdbae0, 0x72d840, 0x46c4b0, 0x4f6688, 0},
    {"glPopClientAttrib", 0xcdb83c, 0x72d6b8, 0x46c4d0, 0x4f6698, 0},
    {"glPopMatrix", 0xcdbadc, 0x72d82c, 0x46c4f0, 0x4f66ac, 0},
    {"glPopName", 0xcdb7d8, 0x72e164, 0x46c510, 0x4f66bc, 0},
    {"glPrioritizeTextures", 0xcdbc60, 0x72dd08, 0x46c530, 0x4f66c8, 12},
    {"glPushAttrib", 0xcdba54, 0x72d780, 0x46c560, 0x4f66e0, 4},
    {"glPushClientAttrib", 0xcdb778, 0x72d8c4, 0x46c590, 0x4f66f0, 4},
    {"glPushMatrix", 0xcdb8b0, 0x72d728, 0x46c5c0, 0x4f6704, 0},
    {"glPushName", 0xcdb93c, 0x72d80c, 0x46c5e0, 0x4f6714, 4},
    {"glRasterPos2d", 0xcdb958, 0x72dcd0, 0x46c610, 0x4f6720, 16},
    {"glRasterPos2dv", 0xcdb78c, 0x72d7d4, 0x46c640, 0x4f6730, 4},
    {"glRasterPos2f", 0xcdb954, 0x72dce4, 0x46c670, 0x4f6740, 8},
    {"glRasterPos2fv", 0xcdb798, 0x72d7f4, 0x46c6a0, 0, 4},
    {"glRasterPos2i", 0xcdb964, 0x72dcf4, 0x46c6d0, 0x4f6750, 8},
    {"glRasterPos2iv", 0xcdb7a0, 0x72d800, 0x46c700, 0x4f6760, 4},
    {"glRasterPos2s", 0xcdb8c0, 0x72e1d4, 0x46c730, 0x4f6770, 8},
    {"glRasterPos2sv", 0xcdb728, 0x72d848, 0x46c760, 0x4f6780, 4},
    {"glRasterPos3d", 0xcdb968, 0x72dce0, 0x46c790, 0x4f6790, 24},
    {"glRasterPos3dv", 0xcdb79c, 0x72d804, 0x46c7d0, 0x4f67a0, 4},
    {"glRasterPos3f", 0xcdb960, 0x72dcf0, 0x46c800, 0x4f67b0, 12},
    {"glRasterPos3fv", 0xcdb7a8, 0x72d818, 0x46c830, 0x4f67c0, 4},
    {"glRasterPos3i", 0xcdb978, 0x72e1cc, 0x46c860, 0x4f67d0, 12},
    {"glRasterPos3iv", 0xcdb754, 0x72d824, 0x46c890, 0x4f67e0, 4},
    {"glRasterPos3s", 0xcdb8c8, 0x72e1e8, 0x46c8c0, 0x4f67f0, 12},
    {"glRasterPos3sv", 0xcdb740, 0x72d84c, 0x46c8f0, 0x4f6800, 4},
    {"glRasterPos4d", 0xcdb97c, 0x72dce8, 0x46c920, 0x4f6810, 32},
    {"glRasterPos4dv", 0xcdb750, 0x72d828, 0x46c970, 0x4f6820, 4},
    {"glRasterPos4f", 0xcdb974, 0x72e1c4, 0x46c9a0, 0x4f6830, 16},
    {"glRasterPos4fv", 0xcdb75c, 0x72d838, 0x46c9d0, 0x4f6840, 4},
    {"glRasterPos4i", 0xcdb984, 0x72e1e0, 0x46ca00, 0x4f6850, 16},
    {"glRasterPos4iv", 0xcdb774, 0x72d83c, 0x46ca30, 0x4f6860, 4},
    {"glRasterPos4s", 0xcdb8d4, 0x72e1f8, 0x46ca60, 0x4f6870, 16},
    {"glRasterPos4sv", 0xcdb700, 0x72d86c, 0x46ca90, 0x4f6880, 4},
    {"glReadBuffer", 0xcdb7ac, 0x72dd14, 0x46cac0, 0x4f6890, 4},
    {"glReadPixels", 0xcdb758, 0x72e18c, 0x46caf0, 0x4f68a0, 28},
    {"glRectd", 0xcdb7b0, 0x72d87c, 0x46cb30, 0x4f68b0, 32},
    {"glRectdv", 0xcdb710, 0x72d6c8, 0x46cb80, 0x4f68bc, 8},
    {"glRectf", 0xcdb7b8, 0x72d85c, 0x46cbb0, 0x4f68c8, 16},
    {"glRectfv", 0xcdb718, 0x72d714, 0x46cbe0, 0x4f68d4, 8},
    {"glRecti", 0xcdb7dc, 0x72d864, 0x46cc10, 0x4f68e0, 16},
    {"glRectiv", 0xcdb790, 0x72d700, 0x46cc40, 0x4f68ec, 8},
    {"glRects", 0xcdb7d0, 0x72d890, 0x46cc70, 0x4f68f8, 16},
    {"glRectsv", 0xcdb76c, 0x72d810, 0x46cca0, 0x4f6904, 8},
    {"glRenderMode", 0xcdba50, 0xcdb7f0, 0x46ccd0, 0x4f6910, 4},
    {"glRotated", 0xcdb730, 0x72e26c, 0x46cd00, 0x4f6920, 32},
    {"glRotatef", 0xcdb72c, 0x72e264, 0x46cd50, 0x4f692c, 16},
    {"glScaled", 0xcdb868, 0x72d7b0, 0x46cd80, 0x4f6938, 24},
    {"glScalef", 0xcdb870, 0x72d7a4, 0x46cdc0, 0x4f6944, 12},
    {"glScissor", 0xcdbb98, 0x72dcd8, 0x46cdf0, 0x4f6950, 16},
    {"glSelectBuffer", 0xcdb828, 0x72e15c, 0x46ce30, 0x4f6970, 8},
    {"glShadeModel", 0xcdbbb0, 0x72d808, 0x46ce60, 0x4f6980, 4},
    {"glStencilFunc", 0xcdb8d0, 0x72dd28, 0x46ce90, 0x4f6990, 12},
    {"glStencilMask", 0xcdb8a0, 0x72d814, 0x46cec0, 0x4f69a0, 4},
    {"glStencilOp", 0xcdb8f4, 0x72d664, 0x46cef0, 0x4f69b0, 12},
    {"glTexCoord1d", 0xcdbcac, 0x72d7fc, 0x46cf20, 0x4f69c0, 8},
    {"glTexCoord1dv", 0xcdba1c, 0x72d698, 0x46cf50, 0x4f69d0, 4},
    {"glTexCoord1f", 0xcdbcb8, 0x72d7f8, 0x46cf80, 0x4f69e0, 4},
    {"glTexCoord1fv", 0xcdb9ec, 0x72d6ac, 0x46cfb0, 0x4f69f0, 4},
    {"glTexCoord1i", 0xcdbc88, 0x72d7e8, 0x46cfe0, 0x4f6a00, 4},
    {"glTexCoord1iv", 0xcdba08, 0x72d6c4, 0x46d010, 0x4f6a10, 4},
    {"glTexCoord1s", 0xcdbc6c, 0x72d7c0, 0x46d040, 0x4f6a20, 4},
    {"glTexCoord1sv", 0xcdb994, 0x72d6fc, 0x46d070, 0x4f6a30, 4},
    {"glTexCoord2d", 0xcdbcb0, 0x72d7ec, 0x46d0a0, 0x4f6a40, 16},
    {"glTexCoord2dv", 0xcdba00, 0x72d6bc, 0x46d0d0, 0x4f6a50, 4},
    {"glTexCoord2f", 0xcdbc90, 0x72d7e4, 0x46d100, 0x4f6a60, 8},
    {"glTexCoord2fv", 0xcdb9c4, 0x72d660, 0x46d130, 0x4f6a70, 4},
    {"glTexCoord2i", 0xcdbca0, 0x72d7dc, 0x46d160, 0x4f6a80, 8},
    {"glTexCoord2iv", 0xcdb9d4, 0x72d674, 0x46d190, 0x4f6a90, 4},
    {"glTexCoord2s", 0xcdbc7c, 0x72d7b8, 0x46d1c0, 0x4f6aa0, 8},
    {"glTexCoord2sv", 0xcdbb08, 0x72d710, 0x46d1f0, 0x4f6ab0, 4},
    {"glTexCoord3d", 0xcdbc84, 0x72d7e0, 0x46d220, 0x4f6ac0, 24},
    {"glTexCoord3dv", 0xcdb9cc, 0x72d66c, 0x46d260, 0x4f6ad0, 4},
    {"glTexCoord3f", 0xcdbca4, 0x72d7d8, 0x46d290, 0x4f6ae0, 12},
    {"glTexCoord3fv", 0xcdb9a8, 0x72d678, 0x46d2c0, 0x4f6af0, 4},
    {"glTexCoord3i", 0xcdbc74, 0x72d7c8, 0x46d2f0, 0x4f6b00, 12},
    {"glTexCoord3iv", 0xcdb9bc, 0x72d688, 0x46d320, 0x4f6b10, 4},
    {"glTexCoord3s", 0xcdbc50, 0x72d7b4, 0x46d350, 0x4f6b20, 12},
    {"glTexCoord3sv", 0xcdbad8, 0x72d6d0, 0x46d380, 0x4f6b30, 4},
    {"glTexCoord4d", 0xcdbc94, 0x72d7d0, 0x46d3b0, 0x4f6b40, 32},
    {"glTexCoord4dv", 0xcdb9ac, 0x72d684, 0x46d400, 0x4f6b50, 4},
    {"glTexCoord4f", 0xcdbc78, 0x72d7c4, 0x46d430, 0x4f6b60, 16},
    {"glTexCoord4fv", 0xcdb98c, 0x72d6f0, 0x46d460, 0x4f6b70, 4},
    {"glTexCoord4i", 0xcdbc80, 0x72d7bc, 0x46d490, 0x4f6b80, 16},
    {"glTexCoord4iv", 0xcdb9a4, 0x72d708, 0x46d4c0, 0x4f6b90, 4},
    {"glTexCoord4s", 0xcdbc5c, 0x72d798, 0x46d4f0, 0x4f6ba0, 16},
    {"glTexCoord4sv", 0xcdbabc, 0x72d6e4, 0x46d520, 0x4f6bb0, 4},
    {"glTexCoordPointer", 0xcdb930, 0x72d730, 0x46d550, 0x4f6bc0, 16},
    {"glTexEnvf", 0xcdb768, 0x72e218, 0x46d610, 0x4f6be8, 12},
    {"glTexEnvfv", 0xcdbbec, 0x72e354, 0x46d650, 0x4f6c08, 12},
    {"glTexEnvi", 0xcdb770, 0x72e368, 0x46d680, 0x4f6c14, 12},
    {"glTexEnviv", 0xcdbba8, 0x72e30c, 0x46d6c0, 0x4f6c34, 12},
    {"glTexGend", 0xcdb71c, 0x72e240, 0x46d6f0, 0x4f6c40, 16},
    {"glTexGendv", 0xcdbae8, 0x72d750, 0x46d720, 0x4f6c4c, 12},
    {"glTexGenf", 0xcdb788, 0x72e23c, 0x46d750, 0x4f6c58, 12},
    {"glTexGenfv", 0xcdbab4, 0x72d6e0, 0x46d780, 0x4f6c64, 12},
    {"glTexGeni", 0xcdb784, 0x72e208, 0x46d7b0, 0x4f6c70, 12},
    {"glTexGeniv", 0xcdbac8, 0x72d6cc, 0x46d7e0, 0x4f6c7c, 12},
    {"glTexImage1D", 0xcdb900, 0x72e200, 0x46d810, 0x4f6c88, 32},
    {"glTexImage2D", 0xcdb904, 0x72e254, 0x46d860, 0x4f6c98, 36},
    {"glTexParameterf", 0xcdb9f8, 0x72d6ec, 0x46d8b0, 0x4f6ca8, 12},
    {"glTexParameterfv", 0xcdb7c8, 0x72dd20, 0x46d8f0, 0x4f6ccc, 12},
    {"glTexParameteri", 0xcdb9fc, 0x72d6f8, 0x46d920, 0x4f6ce0, 12},
    {"glTexParameteriv", 0xcdb7e0, 0x72dd1c, 0x46d960, 0x4f6d08, 12},
    {"glTexSubImage1D", 0xcdba90, 0x72e25c, 0x46d990, 0x4f6d1c, 28},
    {"glTexSubImage2D", 0xcdba98, 0x72e260, 0x46d9d0, 0x4f6d30, 36},
    {"glTranslated", 0xcdb9e0, 0x72d858, 0x46da20, 0x4f6d44, 24},
    {"glTranslatef", 0xcdb9e8, 0x72d854, 0x46da60, 0x4f6d54, 12},
    {"glVertex2d", 0xcdbc08, 0x72d694, 0x46da90, 0x4f6d64, 16},
    {"glVertex2dv", 0xcdba0c, 0x72e1c8, 0x46dac0, 0x4f6d70, 4},
    {"glVertex2f", 0xcdbc10, 0x72d690, 0x46daf0, 0x4f6d80, 8},
    {"glVertex2fv", 0xcdb9f4, 0x72e1bc, 0x46db20, 0x4f6d8c, 4},
    {"glVertex2i", 0xcdbbd8, 0x72e334, 0x46db50, 0x4f6d9c, 8},
    {"glVertex2iv", 0xcdb9d0, 0x72e1a4, 0x46db80, 0x4f6da8, 4},
    {"glVertex2s", 0xcdbbe4, 0x72e33c, 0x46dbb0, 0x4f6db8, 8},
    {"glVertex2sv", 0xcdb988, 0x72e174, 0x46dbe0, 0x4f6dc4, 4},
    {"glVertex3d", 0xcdbbd4, 0x72e330, 0x46dc10, 0x4f6dd4, 24},
    {"glVertex3dv", 0xcdb9f0, 0x72e1a0, 0x46dc50, 0x4f6de0, 4},
    {"glVertex3f", 0xcdbbe0, 0x72e32c, 0x46dc80, 0x4f6df0, 12},
    {"glVertex3fv", 0xcdb9dc, 0x72e194, 0x46dcb0, 0x4f6dfc, 4},
    {"glVertex3i", 0xcdbbcc, 0x72e324, 0x46dce0, 0x4f6e0c, 12},
    {"glVertex3iv", 0xcdb9b0, 0x72e17c, 0x46dd10, 0x4f6e18, 4},
    {"glVertex3s", 0xcdbba4, 0x72e31c, 0x46dd40, 0x4f6e28, 12},
    {"glVertex3sv", 0xcdbafc, 0x72e148, 0x46dd70, 0x4f6e34, 4},
    {"glVertex4d", 0xcdbbc8, 0x72e328, 0x46dda0, 0x4f6e44, 32},
    {"glVertex4dv", 0xcdb9c8, 0x72e188, 0x46ddf0, 0x4f6e50, 4},
    {"glVertex4f", 0xcdbbd0, 0x72e350, 0x46de20, 0x4f6e60, 16},
    {"glVertex4fv", 0xcdb9b8, 0x72e184, 0x46de50, 0x4f6e6c, 4},
    {"glVertex4i", 0xcdbbf8, 0x72e344, 0x46de80, 0x4f6e7c, 16},
    {"glVertex4iv", 0xcdb998, 0x72e170, 0x46deb0, 0x4f6e88, 4},
    {"glVertex4s", 0xcdbba0, 0x72e310, 0x46dee0, 0x4f6e98, 16},
    {"glVertex4sv", 0xcdbad0, 0x72e140, 0x46df10, 0x4f6ea4, 4},
    {"glVertexPointer", 0xcdb7f4, 0x72d834, 0x46df40, 0x4f6eb4, 16},
    {"glViewport", 0xcdba8c, 0x72d758, 0x46e000, 0x4f6ed8, 16},
};

// GL pointer cells by function.
inline constexpr uint32_t kGlAccumCell = 0xcdb9e4;
inline constexpr uint32_t kGlAlphaFuncCell = 0xcdb890;
inline constexpr uint32_t kGlAreTexturesResidentCell = 0xcdb86c;
inline constexpr uint32_t kGlArrayElementCell = 0xcdb8f0;
inline constexpr uint32_t kGlBeginCell = 0xcdbc54;
inline constexpr uint32_t kGlBindTextureCell = 0xcdb9a0;
inline constexpr uint32_t kGlBitmapCell = 0xcdbb0c;
inline constexpr uint32_t kGlBlendFuncCell = 0xcdba70;
inline constexpr uint32_t kGlCallListCell = 0xcdbb48;
inline constexpr uint32_t kGlCallListsCell = 0xcdb9d8;
inline constexpr uint32_t kGlClearCell = 0xcdba60;
inline constexpr uint32_t kGlClearAccumCell = 0xcdb888;
inline constexpr uint32_t kGlClearColorCell = 0xcdbb94;
inline constexpr uint32_t kGlClearDepthCell = 0xcdb8cc;
inline constexpr uint32_t kGlClearIndexCell = 0xcdb73c;
inline constexpr uint32_t kGlClearStencilCell = 0xcdb8ec;
inline constexpr uint32_t kGlClipPlaneCell = 0xcdbb3c;
inline constexpr uint32_t kGlColor3bCell = 0xcdbb58;
inline constexpr uint32_t kGlColor3bvCell = 0xcdbc68;
inline constexpr uint32_t kGlColor3dCell = 0xcdbb64;
inline constexpr uint32_t kGlColor3dvCell = 0xcdbcb4;
inline constexpr uint32_t kGlColor3fCell = 0xcdb7ec;
inline constexpr uint32_t kGlColor3fvCell = 0xcdbc9c;
inline constexpr uint32_t kGlColor3iCell = 0xcdb804;
inline constexpr uint32_t kGlColor3ivCell = 0xcdbc34;
inline constexpr uint32_t kGlColor3sCell = 0xcdb80c;
inline constexpr uint32_t kGlColor3svCell = 0xcdbb14;
inline constexpr uint32_t kGlColor3ubCell = 0xcdbb20;
inline constexpr uint32_t kGlColor3ubvCell = 0xcdb744;
inline constexpr uint32_t kGlColor3uiCell = 0xcdbb1c;
inline constexpr uint32_t kGlColor3uivCell = 0xcdb720;
inline constexpr uint32_t kGlColor3usCell = 0xcdbb30;
inline constexpr uint32_t kGlColor3usvCell = 0xcdb85c;
inline constexpr uint32_t kGlColor4bCell = 0xcdb7e8;
inline constexpr uint32_t kGlColor4bvCell = 0xcdbc98;
inline constexpr uint32_t kGlColor4dCell = 0xcdb7f8;
inline constexpr uint32_t kGlColor4dvCell = 0xcdbc3c;
inline constexpr uint32_t kGlColor4fCell = 0xcdb800;
inline constexpr uint32_t kGlColor4fvCell = 0xcdbc28;
inline constexpr uint32_t kGlColor4iCell = 0xcdb808;
inline constexpr uint32_t kGlColor4ivCell = 0xcdbc44;
inline constexpr uint32_t kGlColor4sCell = 0xcdb810;
inline constexpr uint32_t kGlColor4svCell = 0xcdbb24;
inline constexpr uint32_t kGlColor4ubCell = 0xcdbb34;
inline constexpr uint32_t kGlColor4ubvCell = 0xcdb850;
inline constexpr uint32_t kGlColor4uiCell = 0xcdbb28;
inline constexpr uint32_t kGlColor4uivCell = 0xcdb840;
inline constexpr uint32_t kGlColor4usCell = 0xcdbb10;
inline constexpr uint32_t kGlColor4usvCell = 0xcdb7bc;
inline constexpr uint32_t kGlColorMaskCell = 0xcdba48;
inline constexpr uint32_t kGlColorMaterialCell = 0xcdb878;
inline constexpr uint32_t kGlColorPointerCell = 0xcdba18;
inline constexpr uint32_t kGlCopyPixelsCell = 0xcdba5c;
inline constexpr uint32_t kGlCopyTexImage1DCell = 0xcdb7cc;
inline constexpr uint32_t kGlCopyTexImage2DCell = 0xcdb7d4;
inline constexpr uint32_t kGlCopyTexSubImage1DCell = 0xcdbac4;
inline constexpr uint32_t kGlCopyTexSubImage2DCell = 0xcdbac0;
inline constexpr uint32_t kGlCullFaceCell = 0xcdbb8c;
inline constexpr uint32_t kGlDeleteListsCell = 0xcdbc58;
inline constexpr uint32_t kGlDeleteTexturesCell = 0xcdbaf0;
inline constexpr uint32_t kGlDepthFuncCell = 0xcdb7e4;
inline constexpr uint32_t kGlDepthMaskCell = 0xcdbcbc;
inline constexpr uint32_t kGlDepthRangeCell = 0xcdb844;
inline constexpr uint32_t kGlDisableCell = 0xcdbc18;
inline constexpr uint32_t kGlDisableClientStateCell = 0xcdbaf4;
inline constexpr uint32_t kGlDrawArraysCell = 0xcdbb88;
inline constexpr uint32_t kGlDrawBufferCell = 0xcdbb38;
inline constexpr uint32_t kGlDrawElementsCell = 0xcdb7c0;
inline constexpr uint32_t kGlDrawPixelsCell = 0xcdb764;
inline constexpr uint32_t kGlEdgeFlagCell = 0xcdba6c;
inline constexpr uint32_t kGlEdgeFlagPointerCell = 0xcdb99c;
inline constexpr uint32_t kGlEdgeFlagvCell = 0xcdb94c;
inline constexpr uint32_t kGlEnableCell = 0xcdb7c4;
inline constexpr uint32_t kGlEnableClientStateCell = 0xcdbbc4;
inline constexpr uint32_t kGlEndCell = 0xcdb820;
inline constexpr uint32_t kGlEndListCell = 0xcdb794;
inline constexpr uint32_t kGlEvalCoord1dCell = 0xcdbb60;
inline constexpr uint32_t kGlEvalCoord1dvCell = 0xcdb95c;
inline constexpr uint32_t kGlEvalCoord1fCell = 0xcdbb54;
inline constexpr uint32_t kGlEvalCoord1fvCell = 0xcdb928;
inline constexpr uint32_t kGlEvalCoord2dCell = 0xcdbb50;
inline constexpr uint32_t kGlEvalCoord2dvCell = 0xcdb908;
inline constexpr uint32_t kGlEvalCoord2fCell = 0xcdbb40;
inline constexpr uint32_t kGlEvalCoord2fvCell = 0xcdb944;
inline constexpr uint32_t kGlEvalMesh1Cell = 0xcdbc04;
inline constexpr uint32_t kGlEvalMesh2Cell = 0xcdbc00;
inline constexpr uint32_t kGlEvalPoint1Cell = 0xcdb814;
inline constexpr uint32_t kGlEvalPoint2Cell = 0xcdb818;
inline constexpr uint32_t kGlFeedbackBufferCell = 0xcdb84c;
inline constexpr uint32_t kGlFinishCell = 0xcdbc1c;
inline constexpr uint32_t kGlFlushCell = 0xcdbad4;
inline constexpr uint32_t kGlFogfCell = 0xcdbb5c;
inline constexpr uint32_t kGlFogfvCell = 0xcdba9c;
inline constexpr uint32_t kGlFogiCell = 0xcdbb44;
inline constexpr uint32_t kGlFogivCell = 0xcdbaa4;
inline constexpr uint32_t kGlFrontFaceCell = 0xcdbb70;
inline constexpr uint32_t kGlFrustumCell = 0xcdb748;
inline constexpr uint32_t kGlGenListsCell = 0xcdb714;
inline constexpr uint32_t kGlGenTexturesCell = 0xcdba20;
inline constexpr uint32_t kGlGetBooleanvCell = 0xcdba68;
inline constexpr uint32_t kGlGetClipPlaneCell = 0xcdbbfc;
inline constexpr uint32_t kGlGetDoublevCell = 0xcdba14;
inline constexpr uint32_t kGlGetErrorCell = 0xcdb8f8;
inline constexpr uint32_t kGlGetFloatvCell = 0xcdb834;
inline constexpr uint32_t kGlGetIntegervCell = 0xcdb874;
inline constexpr uint32_t kGlGetLightfvCell = 0xcdb990;
inline constexpr uint32_t kGlGetLightivCell = 0xcdba04;
inline constexpr uint32_t kGlGetMapdvCell = 0xcdb74c;
inline constexpr uint32_t kGlGetMapfvCell = 0xcdb77c;
inline constexpr uint32_t kGlGetMapivCell = 0xcdb760;
inline constexpr uint32_t kGlGetMaterialfvCell = 0xcdb924;
inline constexpr uint32_t kGlGetMaterialivCell = 0xcdb90c;
inline constexpr uint32_t kGlGetPixelMapfvCell = 0xcdbacc;
inline constexpr uint32_t kGlGetPixelMapuivCell = 0xcdbc4c;
inline constexpr uint32_t kGlGetPixelMapusvCell = 0xcdbb2c;
inline constexpr uint32_t kGlGetPointervCell = 0xcdba58;
inline constexpr uint32_t kGlGetPolygonStippleCell = 0xcdb734;
inline constexpr uint32_t kGlGetStringCell = 0xcdba94;
inline constexpr uint32_t kGlGetTexEnvfvCell = 0xcdba64;
inline constexpr uint32_t kGlGetTexEnvivCell = 0xcdba4c;
inline constexpr uint32_t kGlGetTexGendvCell = 0xcdb894;
inline constexpr uint32_t kGlGetTexGenfvCell = 0xcdb88c;
inline constexpr uint32_t kGlGetTexGenivCell = 0xcdb880;
inline constexpr uint32_t kGlGetTexImageCell = 0xcdb848;
inline constexpr uint32_t kGlGetTexLevelParameterfvCell = 0xcdbb78;
inline constexpr uint32_t kGlGetTexLevelParameterivCell = 0xcdbb7c;
inline constexpr uint32_t kGlGetTexParameterfvCell = 0xcdb980;
inline constexpr uint32_t kGlGetTexParameterivCell = 0xcdb970;
inline constexpr uint32_t kGlHintCell = 0xcdbc14;
inline constexpr uint32_t kGlIndexMaskCell = 0xcdb830;
inline constexpr uint32_t kGlIndexPointerCell = 0xcdb8fc;
inline constexpr uint32_t kGlIndexdCell = 0xcdbaa8;
inline constexpr uint32_t kGlIndexdvCell = 0xcdb8e0;
inline constexpr uint32_t kGlIndexfCell = 0xcdbab0;
inline constexpr uint32_t kGlIndexfvCell = 0xcdb948;
inline constexpr uint32_t kGlIndexiCell = 0xcdbaac;
inline constexpr uint32_t kGlIndexivCell = 0xcdb950;
inline constexpr uint32_t kGlIndexsCell = 0xcdbab8;
inline constexpr uint32_t kGlIndexsvCell = 0xcdb938;
inline constexpr uint32_t kGlIndexubCell = 0xcdb914;
inline constexpr uint32_t kGlIndexubvCell = 0xcdb9c0;
inline constexpr uint32_t kGlInitNamesCell = 0xcdbb80;
inline constexpr uint32_t kGlInterleavedArraysCell = 0xcdbb74;
inline constexpr uint32_t kGlIsEnabledCell = 0xcdbbbc;
inline constexpr uint32_t kGlIsListCell = 0xcdb87c;
inline constexpr uint32_t kGlIsTextureCell = 0xcdbb6c;
inline constexpr uint32_t kGlLightModelfCell = 0xcdb708;
inline constexpr uint32_t kGlLightModelfvCell = 0xcdbaa0;
inline constexpr uint32_t kGlLightModeliCell = 0xcdb70c;
inline constexpr uint32_t kGlLightModelivCell = 0xcdba74;
inline constexpr uint32_t kGlLightfCell = 0xcdba28;
inline constexpr uint32_t kGlLightfvCell = 0xcdbb90;
inline constexpr uint32_t kGlLightiCell = 0xcdba24;
inline constexpr uint32_t kGlLightivCell = 0xcdbb9c;
inline constexpr uint32_t kGlLineStippleCell = 0xcdbc64;
inline constexpr uint32_t kGlLineWidthCell = 0xcdb8a4;
inline constexpr uint32_t kGlListBaseCell = 0xcdb704;
inline constexpr uint32_t kGlLoadIdentityCell = 0xcdb780;
inline constexpr uint32_t kGlLoadMatrixdCell = 0xcdb858;
inline constexpr uint32_t kGlLoadMatrixfCell = 0xcdb854;
inline constexpr uint32_t kGlLoadNameCell = 0xcdb8dc;
inline constexpr uint32_t kGlLogicOpCell = 0xcdbb68;
inline constexpr uint32_t kGlMap1dCell = 0xcdb96c;
inline constexpr uint32_t kGlMap1fCell = 0xcdb910;
inline constexpr uint32_t kGlMap2dCell = 0xcdb920;
inline constexpr uint32_t kGlMap2fCell = 0xcdb92c;
inline constexpr uint32_t kGlMapGrid1dCell = 0xcdba44;
inline constexpr uint32_t kGlMapGrid1fCell = 0xcdba3c;
inline constexpr uint32_t kGlMapGrid2dCell = 0xcdba38;
inline constexpr uint32_t kGlMapGrid2fCell = 0xcdba34;
inline constexpr uint32_t kGlMaterialfCell = 0xcdbbf0;
inline constexpr uint32_t kGlMaterialfvCell = 0xcdb8ac;
inline constexpr uint32_t kGlMaterialiCell = 0xcdbbe8;
inline constexpr uint32_t kGlMaterialivCell = 0xcdb898;
inline constexpr uint32_t kGlMatrixModeCell = 0xcdb8b4;
inline constexpr uint32_t kGlMultMatrixdCell = 0xcdba40;
inline constexpr uint32_t kGlMultMatrixfCell = 0xcdba10;
inline constexpr uint32_t kGlNewListCell = 0xcdb89c;
inline constexpr uint32_t kGlNormal3bCell = 0xcdbbb4;
inline constexpr uint32_t kGlNormal3bvCell = 0xcdb838;
inline constexpr uint32_t kGlNormal3dCell = 0xcdbbac;
inline constexpr uint32_t kGlNormal3dvCell = 0xcdb824;
inline constexpr uint32_t kGlNormal3fCell = 0xcdbbc0;
inline constexpr uint32_t kGlNormal3fvCell = 0xcdb82c;
inline constexpr uint32_t kGlNormal3iCell = 0xcdbc8c;
inline constexpr uint32_t kGlNormal3ivCell = 0xcdb81c;
inline constexpr uint32_t kGlNormal3sCell = 0xcdbca8;
inline constexpr uint32_t kGlNormal3svCell = 0xcdb7b4;
inline constexpr uint32_t kGlNormalPointerCell = 0xcdb9b4;
inline constexpr uint32_t kGlOrthoCell = 0xcdb918;
inline constexpr uint32_t kGlPassThroughCell = 0xcdbc40;
inline constexpr uint32_t kGlPixelMapfvCell = 0xcdb724;
inline constexpr uint32_t kGlPixelMapuivCell = 0xcdb7a4;
inline constexpr uint32_t kGlPixelMapusvCell = 0xcdb738;
inline constexpr uint32_t kGlPixelStorefCell = 0xcdbc2c;
inline constexpr uint32_t kGlPixelStoreiCell = 0xcdbc24;
inline constexpr uint32_t kGlPixelTransferfCell = 0xcdbc30;
inline constexpr uint32_t kGlPixelTransferiCell = 0xcdbc38;
inline constexpr uint32_t kGlPixelZoomCell = 0xcdbae4;
inline constexpr uint32_t kGlPointSizeCell = 0xcdba80;
inline constexpr uint32_t kGlPolygonModeCell = 0xcdb91c;
inline constexpr uint32_t kGlPolygonOffsetCell = 0xcdb8c4;
inline constexpr uint32_t kGlPolygonStippleCell = 0xcdbc0c;
inline constexpr uint32_t kGlPopAttribCell = 0xcdbae0;
inline constexpr uint32_t kGlPopClientAttribCell = 0xcdb83c;
inline constexpr uint32_t kGlPopMatrixCell = 0xcdbadc;
inline constexpr uint32_t kGlPopNameCell = 0xcdb7d8;
inline constexpr uint32_t kGlPrioritizeTexturesCell = 0xcdbc60;
inline constexpr uint32_t kGlPushAttribCell = 0xcdba54;
inline constexpr uint32_t kGlPushClientAttribCell = 0xcdb778;
inline constexpr uint32_t kGlPushMatrixCell = 0xcdb8b0;
inline constexpr uint32_t kGlPushNameCell = 0xcdb93c;
inline constexpr uint32_t kGlRasterPos2dCell = 0xcdb958;
inline constexpr uint32_t kGlRasterPos2dvCell = 0xcdb78c;
inline constexpr uint32_t kGlRasterPos2fCell = 0xcdb954;
inline constexpr uint32_t kGlRasterPos2fvCell = 0xcdb798;
inline constexpr uint32_t kGlRasterPos2iCell = 0xcdb964;
inline constexpr uint32_t kGlRasterPos2ivCell = 0xcdb7a0;
inline constexpr uint32_t kGlRasterPos2sCell = 0xcdb8c0;
inline constexpr uint32_t kGlRasterPos2svCell = 0xcdb728;
inline constexpr uint32_t kGlRasterPos3dCell = 0xcdb968;
inline constexpr uint32_t kGlRasterPos3dvCell = 0xcdb79c;
inline constexpr uint32_t kGlRasterPos3fCell = 0xcdb960;
inline constexpr uint32_t kGlRasterPos3fvCell = 0xcdb7a8;
inline constexpr uint32_t kGlRasterPos3iCell = 0xcdb978;
inline constexpr uint32_t kGlRasterPos3ivCell = 0xcdb754;
inline constexpr uint32_t kGlRasterPos3sCell = 0xcdb8c8;
inline constexpr uint32_t kGlRasterPos3svCell = 0xcdb740;
inline constexpr uint32_t kGlRasterPos4dCell = 0xcdb97c;
inline constexpr uint32_t kGlRasterPos4dvCell = 0xcdb750;
inline constexpr uint32_t kGlRasterPos4fCell = 0xcdb974;
inline constexpr uint32_t kGlRasterPos4fvCell = 0xcdb75c;
inline constexpr uint32_t kGlRasterPos4iCell = 0xcdb984;
inline constexpr uint32_t kGlRasterPos4ivCell = 0xcdb774;
inline constexpr uint32_t kGlRasterPos4sCell = 0xcdb8d4;
inline constexpr uint32_t kGlRasterPos4svCell = 0xcdb700;
inline constexpr uint32_t kGlReadBufferCell = 0xcdb7ac;
inline constexpr uint32_t kGlReadPixelsCell = 0xcdb758;
inline constexpr uint32_t kGlRectdCell = 0xcdb7b0;
inline constexpr uint32_t kGlRectdvCell = 0xcdb710;
inline constexpr uint32_t kGlRectfCell = 0xcdb7b8;
inline constexpr uint32_t kGlRectfvCell = 0xcdb718;
inline constexpr uint32_t kGlRectiCell = 0xcdb7dc;
inline constexpr uint32_t kGlRectivCell = 0xcdb790;
inline constexpr uint32_t kGlRectsCell = 0xcdb7d0;
inline constexpr uint32_t kGlRectsvCell = 0xcdb76c;
inline constexpr uint32_t kGlRenderModeCell = 0xcdba50;
inline constexpr uint32_t kGlRotatedCell = 0xcdb730;
inline constexpr uint32_t kGlRotatefCell = 0xcdb72c;
inline constexpr uint32_t kGlScaledCell = 0xcdb868;
inline constexpr uint32_t kGlScalefCell = 0xcdb870;
inline constexpr uint32_t kGlScissorCell = 0xcdbb98;
inline constexpr uint32_t kGlSelectBufferCell = 0xcdb828;
inline constexpr uint32_t kGlShadeModelCell = 0xcdbbb0;
inline constexpr uint32_t kGlStencilFuncCell = 0xcdb8d0;
inline constexpr uint32_t kGlStencilMaskCell = 0xcdb8a0;
inline constexpr uint32_t kGlStencilOpCell = 0xcdb8f4;
inline constexpr uint32_t kGlTexCoord1dCell = 0xcdbcac;
inline constexpr uint32_t kGlTexCoord1dvCell = 0xcdba1c;
inline constexpr uint32_t kGlTexCoord1fCell = 0xcdbcb8;
inline constexpr uint32_t kGlTexCoord1fvCell = 0xcdb9ec;
inline constexpr uint32_t kGlTexCoord1iCell = 0xcdbc88;
inline constexpr uint32_t kGlTexCoord1ivCell = 0xcdba08;
inline constexpr uint32_t kGlTexCoord1sCell = 0xcdbc6c;
inline constexpr uint32_t kGlTexCoord1svCell = 0xcdb994;
inline constexpr uint32_t kGlTexCoord2dCell = 0xcdbcb0;
inline constexpr uint32_t kGlTexCoord2dvCell = 0xcdba00;
inline constexpr uint32_t kGlTexCoord2fCell = 0xcdbc90;
inline constexpr uint32_t kGlTexCoord2fvCell = 0xcdb9c4;
inline constexpr uint32_t kGlTexCoord2iCell = 0xcdbca0;
inline constexpr uint32_t kGlTexCoord2ivCell = 0xcdb9d4;
inline constexpr uint32_t kGlTexCoord2sCell = 0xcdbc7c;
inline constexpr uint32_t kGlTexCoord2svCell = 0xcdbb08;
inline constexpr uint32_t kGlTexCoord3dCell = 0xcdbc84;
inline constexpr uint32_t kGlTexCoord3dvCell = 0xcdb9cc;
inline constexpr uint32_t kGlTexCoord3fCell = 0xcdbca4;
inline constexpr uint32_t kGlTexCoord3fvCell = 0xcdb9a8;
inline constexpr uint32_t kGlTexCoord3iCell = 0xcdbc74;
inline constexpr uint32_t kGlTexCoord3ivCell = 0xcdb9bc;
inline constexpr uint32_t kGlTexCoord3sCell = 0xcdbc50;
inline constexpr uint32_t kGlTexCoord3svCell = 0xcdbad8;
inline constexpr uint32_t kGlTexCoord4dCell = 0xcdbc94;
inline constexpr uint32_t kGlTexCoord4dvCell = 0xcdb9ac;
inline constexpr uint32_t kGlTexCoord4fCell = 0xcdbc78;
inline constexpr uint32_t kGlTexCoord4fvCell = 0xcdb98c;
inline constexpr uint32_t kGlTexCoord4iCell = 0xcdbc80;
inline constexpr uint32_t kGlTexCoord4ivCell = 0xcdb9a4;
inline constexpr uint32_t kGlTexCoord4sCell = 0xcdbc5c;
inline constexpr uint32_t kGlTexCoord4svCell = 0xcdbabc;
inline constexpr uint32_t kGlTexCoordPointerCell = 0xcdb930;
inline constexpr uint32_t kGlTexEnvfCell = 0xcdb768;
inline constexpr uint32_t kGlTexEnvfvCell = 0xcdbbec;
inline constexpr uint32_t kGlTexEnviCell = 0xcdb770;
inline constexpr uint32_t kGlTexEnvivCell = 0xcdbba8;
inline constexpr uint32_t kGlTexGendCell = 0xcdb71c;
inline constexpr uint32_t kGlTexGendvCell = 0xcdbae8;
inline constexpr uint32_t kGlTexGenfCell = 0xcdb788;
inline constexpr uint32_t kGlTexGenfvCell = 0xcdbab4;
inline constexpr uint32_t kGlTexGeniCell = 0xcdb784;
inline constexpr uint32_t kGlTexGenivCell = 0xcdbac8;
inline constexpr uint32_t kGlTexImage1DCell = 0xcdb900;
inline constexpr uint32_t kGlTexImage2DCell = 0xcdb904;
inline constexpr uint32_t kGlTexParameterfCell = 0xcdb9f8;
inline constexpr uint32_t kGlTexParameterfvCell = 0xcdb7c8;
inline constexpr uint32_t kGlTexParameteriCell = 0xcdb9fc;
inline constexpr uint32_t kGlTexParameterivCell = 0xcdb7e0;
inline constexpr uint32_t kGlTexSubImage1DCell = 0xcdba90;
inline constexpr uint32_t kGlTexSubImage2DCell = 0xcdba98;
inline constexpr uint32_t kGlTranslatedCell = 0xcdb9e0;
inline constexpr uint32_t kGlTranslatefCell = 0xcdb9e8;
inline constexpr uint32_t kGlVertex2dCell = 0xcdbc08;
inline constexpr uint32_t kGlVertex2dvCell = 0xcdba0c;
inline constexpr uint32_t kGlVertex2fCell = 0xcdbc10;
inline constexpr uint32_t kGlVertex2fvCell = 0xcdb9f4;
inline constexpr uint32_t kGlVertex2iCell = 0xcdbbd8;
inline constexpr uint32_t kGlVertex2ivCell = 0xcdb9d0;
inline constexpr uint32_t kGlVertex2sCell = 0xcdbbe4;
inline constexpr uint32_t kGlVertex2svCell = 0xcdb988;
inline constexpr uint32_t kGlVertex3dCell = 0xcdbbd4;
inline constexpr uint32_t kGlVertex3dvCell = 0xcdb9f0;
inline constexpr uint32_t kGlVertex3fCell = 0xcdbbe0;
inline constexpr uint32_t kGlVertex3fvCell = 0xcdb9dc;
inline constexpr uint32_t kGlVertex3iCell = 0xcdbbcc;
inline constexpr uint32_t kGlVertex3ivCell = 0xcdb9b0;
inline constexpr uint32_t kGlVertex3sCell = 0xcdbba4;
inline constexpr uint32_t kGlVertex3svCell = 0xcdbafc;
inline constexpr uint32_t kGlVertex4dCell = 0xcdbbc8;
inline constexpr uint32_t kGlVertex4dvCell = 0xcdb9c8;
inline constexpr uint32_t kGlVertex4fCell = 0xcdbbd0;
inline constexpr uint32_t kGlVertex4fvCell = 0xcdb9b8;
inline constexpr uint32_t kGlVertex4iCell = 0xcdbbf8;
inline constexpr uint32_t kGlVertex4ivCell = 0xcdb998;
inline constexpr uint32_t kGlVertex4sCell = 0xcdbba0;
inline constexpr uint32_t kGlVertex4svCell = 0xcdbad0;
inline constexpr uint32_t kGlVertexPointerCell = 0xcdb7f4;
inline constexpr uint32_t kGlViewportCell = 0xcdba8c;

// Window-system cells, in look-up order.
inline constexpr uint32_t kWglCellCount = 21;
inline constexpr struct { const char* name; uint32_t cell; } kWglCells[kWglCellCount] = {
    {"wglCopyContext", 0xcdbaec},
    {"wglCreateContext", 0xcdb8a8},
    {"wglCreateLayerContext", 0xcdb8b8},
    {"wglDeleteContext", 0xcdbbb8},
    {"wglDescribeLayerPlane", 0xcdb934},
    {"wglGetCurrentContext", 0xcdb860},
    {"wglGetCurrentDC", 0xcdbb00},
    {"wglGetLayerPaletteEntries", 0xcdb8bc},
    {"wglGetProcAddress", 0xcdba78},
    {"wglMakeCurrent", 0xcdbc48},
    {"wglRealizeLayerPalette", 0xcdb8d8},
    {"wglSetLayerPaletteEntries", 0xcdbc20},
    {"wglShareLists", 0xcdbbf4},
    {"wglSwapLayerBuffers", 0xcdbb04},
    {"wglUseFontBitmaps", 0xcdbb18},
    {"wglUseFontOutlines", 0xcdba7c},
    {"wglChoosePixelFormat", 0xcdb8e8},
    {"wglDescribePixelFormat", 0xcdba30},
    {"wglGetPixelFormat", 0xcdb940},
    {"wglSetPixelFormat", 0xcdb8e4},
    {"wglSwapBuffers", 0xcdbb84},
};
inline constexpr uint32_t kWglCopyContextCell = 0xcdbaec;
inline constexpr uint32_t kWglCreateContextCell = 0xcdb8a8;
inline constexpr uint32_t kWglCreateLayerContextCell = 0xcdb8b8;
inline constexpr uint32_t kWglDeleteContextCell = 0xcdbbb8;
inline constexpr uint32_t kWglDescribeLayerPlaneCell = 0xcdb934;
inline constexpr uint32_t kWglGetCurrentContextCell = 0xcdb860;
inline constexpr uint32_t kWglGetCurrentDCCell = 0xcdbb00;
inline constexpr uint32_t kWglGetLayerPaletteEntriesCell = 0xcdb8bc;
inline constexpr uint32_t kWglGetProcAddressCell = 0xcdba78;
inline constexpr uint32_t kWglMakeCurrentCell = 0xcdbc48;
inline constexpr uint32_t kWglRealizeLayerPaletteCell = 0xcdb8d8;
inline constexpr uint32_t kWglSetLayerPaletteEntriesCell = 0xcdbc20;
inline constexpr uint32_t kWglShareListsCell = 0xcdbbf4;
inline constexpr uint32_t kWglSwapLayerBuffersCell = 0xcdbb04;
inline constexpr uint32_t kWglUseFontBitmapsCell = 0xcdbb18;
inline constexpr uint32_t kWglUseFontOutlinesCell = 0xcdba7c;
inline constexpr uint32_t kWglChoosePixelFormatCell = 0xcdb8e8;
inline constexpr uint32_t kWglDescribePixelFormatCell = 0xcdba30;
inline constexpr uint32_t kWglGetPixelFormatCell = 0xcdb940;
inline constexpr uint32_t kWglSetPixelFormatCell = 0xcdb8e4;
inline constexpr uint32_t kWglSwapBuffersCell = 0xcdbb84;

// Extension cells, in the order LoadGLFunctions clears them; 0 = not available.
inline constexpr uint32_t kExtensionCells[8] = {0xcdba84, 0xd3e44c, 0xd3e470, 0xd3cf34, 0xd3e530, 0xd3e548, 0xcdb7fc, 0xcdbb4c};
inline constexpr uint32_t kWglSwapIntervalEXTCell = 0xcdba84;
inline constexpr uint32_t kGlActiveTextureARBCell = 0xd3e44c;
inline constexpr uint32_t kGlClientActiveTextureARBCell = 0xd3e470;
inline constexpr uint32_t kGlMultiTexCoord2fARBCell = 0xd3cf34;
inline constexpr uint32_t kGlLockArraysEXTCell = 0xd3e530;
inline constexpr uint32_t kGlUnlockArraysEXTCell = 0xd3e548;
inline constexpr uint32_t kWglGetDeviceGammaRamp3DFXCell = 0xcdb7fc;
inline constexpr uint32_t kWglSetDeviceGammaRamp3DFXCell = 0xcdbb4c;

// The look-up texts lie one below another, each taking its name and terminator rounded up to 4
// bytes; slots 124 and 125 look up texts of their own in 24 bytes each. The window-system names
// continue below slot 335's.
inline constexpr uint32_t kGlFirstNameText = 0x4f55c8;
constexpr uint32_t gl_name_step(const char* name) {
  uint32_t n = 0;
  while (name[n] != 0) ++n;
  return (n + 1 + 3) & ~3u;
}
inline constexpr auto kGlNameTexts = [] {
  struct Texts {
    uint32_t gl[kGlSlotCount];
    uint32_t wgl[kWglCellCount];
  } out{};
  uint32_t at = kGlFirstNameText;
  for (uint32_t i = 0; i < kGlSlotCount; ++i) {
    if (i > 0) at -= (i == 124 || i == 125) ? 24 : gl_name_step(kGlSlots[i].name);
    out.gl[i] = at;
  }
  for (uint32_t i = 0; i < kWglCellCount; ++i) {
    at -= gl_name_step(kWglCells[i].name);
    out.wgl[i] = at;
  }
  return out;
}();
static_assert(kGlNameTexts.gl[124] == 0x4f4ef0 && kGlNameTexts.gl[335] == 0x4f4340 && kGlNameTexts.wgl[20] == 0x4f4188);

// A GL or window-system call through its cell.
template <class R = void, class... A>
R call_gl(CpuContext& c, uint32_t cell, const A&... args) {
  return call_std<R>(c, r32(c, cell), args...);
}

}  // namespace recomp::engine
