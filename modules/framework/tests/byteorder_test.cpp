// Tests of byteorder.h over the module profiles.
