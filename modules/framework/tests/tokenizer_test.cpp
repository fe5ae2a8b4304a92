// Tests of tokenizer.h over the module profiles.
