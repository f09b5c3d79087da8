/* The calls from the X side toward the driver core. They are plain C functions with unmangled
 * names, so the X side and the core meet without sharing a class or a server structure. */
#ifndef QELVARO_QELVBRIDGE_H
#define QELVARO_QELVBRIDGE_H

#ifdef __cplusplus
extern "C" {
#endif

/* A key event of the machine's keyboards, reported by the keyboard monitor on the server's thread:
 * a Linux input key code, and pressed 1 for a press, 2 for a repeat, 0 for a release. It reaches
 * the driver's keyboard hooks as a PC scan code. */
void QelvBridgeKeyStroke(int keyCode, int pressed);

#ifdef __cplusplus
}
#endif

#endif
