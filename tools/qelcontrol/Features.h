// The vocabulary of qelcontrol below the features that talk to the device API themselves: every
// settings feature with its options, and the callbacks of the options that do more than one read or
// write.
#pragma once

#include "TPOption.h"

class CTouchPadControl : public CTPFeature
{
public:
    CTouchPadControl();
    static int GetTouchpadStatus(CTPOption* option);
};

// The enable, disable and status options of a scrolling flag that lives in both directions'
// properties (one-finger or two-finger); status shows the vertical one only.
class CTPVertHorizScrollFeature : public CTPFeature
{
public:
    CTPVertHorizScrollFeature(const std::string& name, const std::string& displayName, uint32_t mask,
                              bool twoFinger);
    static int Set1FVertHorizScrollingFlags(CTPOption* option);
    static int Set2FVertHorizScrollingFlags(CTPOption* option);
    static int SetVertHorizScrollingFlags(CTPOption* option, bool twoFinger);
};

class CTPFVerticalScroll : public CTPFeature
{
public:
    CTPFVerticalScroll();
};

class CTPFHorizontalScroll : public CTPFeature
{
public:
    CTPFHorizontalScroll();
};

class CTPF2FingerVerticalScroll : public CTPFeature
{
public:
    CTPF2FingerVerticalScroll();
};

class CTPF2FingerHorizontalScroll : public CTPFeature
{
public:
    CTPF2FingerHorizontalScroll();
};

class CTPFScroll : public CTPFeature
{
public:
    CTPFScroll();
    static int ReverseScrollingDirection(CTPOption* option);
};

class CTPF2FScroll : public CTPFeature
{
public:
    CTPF2FScroll();
};

class CTPFPinch : public CTPFeature
{
public:
    CTPFPinch();
};

class CTPFButtons : public CTPFeature
{
public:
    CTPFButtons();
};

class CTPFDrag : public CTPFeature
{
public:
    CTPFDrag();
};

class CTPFLockingDrag : public CTPFeature
{
public:
    CTPFLockingDrag();
};

class CTPFTapZoneSizes : public CTPFeature
{
public:
    CTPFTapZoneSizes();
    static int SetTapZoneSize(CTPOption* option);
};

class CTPFTapZoneActions : public CTPFeature
{
public:
    CTPFTapZoneActions();
    static int ListPossibleZoneActions(CTPOption* option);
    static int SetTapZoneAction(CTPOption* option);
};

class CTPFTap : public CTPFeature
{
public:
    CTPFTap();
};

class CTPFVeltrap : public CTPFeature
{
public:
    CTPFVeltrap();
    static int SetVeltrapThreshold(CTPOption* option);
};

// The pointer sensitivity from 1 to 10: the driver's pointer speed (64 to 1024), which the control
// panel's pointer-speed slider sets too. A speed between two steps reads as the nearer one.
int SensitivityToPointerSpeed(int sensitivity);
int PointerSpeedToSensitivity(int speed);

class CTPFPointerSensitivity : public CTPFeature
{
public:
    CTPFPointerSensitivity();
    static int SetPointerSensitivity(CTPOption* option);
};

class CTPFSensitivity : public CTPFeature
{
public:
    CTPFSensitivity();
};

// A motion mode on one property: 0 off, otherwise the modifier key that switches it on.
class CTPFPointerMotion : public CTPFeature
{
public:
    CTPFPointerMotion(const std::string& name, const std::string& displayName, const std::string& help,
                      int property);
};

class CTPFSlowMotion : public CTPFPointerMotion
{
public:
    CTPFSlowMotion();
};

class CTPFConstrainedMotion : public CTPFPointerMotion
{
public:
    CTPFConstrainedMotion();
};

class CTPFMomentum : public CTPFeature
{
public:
    CTPFMomentum();
};

class CTPFPointing : public CTPFeature
{
public:
    CTPFPointing();
};

class CTPFRimdrift : public CTPFeature
{
public:
    CTPFRimdrift();
    static int SetRimdriftRegion(CTPOption* option);
};
