// Tests of text.h over the module profiles.
