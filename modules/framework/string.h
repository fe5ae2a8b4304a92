#pragma once
// The reference-counted, copy-on-write String: core routines and members, written once for every module copy that has them.
#include <array>
#include <cstdint>
#include <vector>

#include "modules/framework/array.h"
#include "modules/framework/module.h"

namespace recomp::fw {

// A String is one word: the address of its representation (0 after destruction).
struct String {
  static constexpr uint32_t kRep = 0;
  static constexpr uint32_t kSize = 4;
};

// The shared representation, 16 bytes from the module's C runtime heap. The text is data[0] to
// data[length - 1] with data[length] 0; extraOwners counts the sharers beyond the first, and the
// release that makes it negative frees the buffer and the representation. capacity is 0, 1 or a
// multiple of 20.
struct StringRep {
  static constexpr uint32_t kData = 0;
  static constexpr uint32_t kExtraOwners = 4;  // int32
  static constexpr uint32_t kCapacity = 8;     // int32
  static constexpr uint32_t kLength = 12;      // int32
  static constexpr uint32_t kSize = 16;

  struct View {
    CpuContext& c;
    uint32_t address;

    uint32_t data() const { return r32(c, address + kData); }
    int32_t extra_owners() const { return static_cast<int32_t>(r32(c, address + kExtraOwners)); }
    int32_t capacity() const { return static_cast<int32_t>(r32(c, address + kCapacity)); }
    int32_t length() const { return static_cast<int32_t>(r32(c, address + kLength)); }
    void set_data(uint32_t v) const { w32(c, address + kData, v); }
    void set_extra_owners(int32_t v) const { w32(c, address + kExtraOwners, static_cast<uint32_t>(v)); }
    void set_capacity(int32_t v) const { w32(c, address + kCapacity, static_cast<uint32_t>(v)); }
    void set_length(int32_t v) const { w32(c, address + kLength, static_cast<uint32_t>(v)); }
  };
};

// The characters of a String, as the routines that hold one read them inline: 0 for a String
// without a representation (destroyed).
inline uint32_t string_text(const CpuContext& c, uint32_t string) {
  const uint32_t rep = r32(c, string + String::kRep);
  return rep == 0 ? 0 : r32(c, rep + StringRep::kData);
}

namespace string_detail {

// Signed bytes; Fold raises a-z to A-Z for a pair that differs. A negative count runs down from
// its value and never reaches 0 before the texts end.
template <bool Fold, bool Counted>
int32_t compare_texts(CpuContext& c, uint32_t a, uint32_t b, int32_t count) {
  uint32_t remaining = static_cast<uint32_t>(count);
  for (uint32_t i = 0;; ++i) {
    if constexpr (Counted) {
      if (remaining == 0) return 0;
      --remaining;
    }
    int32_t ca = static_cast<int8_t>(r8(c, a + i));
    int32_t cb = static_cast<int8_t>(r8(c, b + i));
    if (ca == cb) {
      if (ca == 0) return 0;
      continue;
    }
    if constexpr (Fold) {
      if (ca >= 'a' && ca <= 'z') ca -= 32;
      if (cb >= 'a' && cb <= 'z') cb -= 32;
    }
    if (ca < cb) return -1;
    if (ca > cb) return 1;
  }
}

}  // namespace string_detail

// Where one module keeps its copy (P::kString); an address of 0: this copy has no such routine.
// Other names in use: ToLowerText = ConvertTextCase, ToUpperText = ConvertTextToUpperCase,
// Truncate = WritableText, AppendNumber = AppendInteger = ConcatNumber, AppendNumberVariantB =
// AppendIntegerSecondFormat, BackslashesToSlashes = ConvertBackslashesToSlashes, AppendChar = the
// character form of operator+=.
struct StringProfile {
  // core
  uint32_t to_lower_text = 0;
  uint32_t to_upper_text = 0;
  uint32_t compare_no_case_n = 0;
  uint32_t compare_no_case = 0;
  uint32_t compare_n = 0;
  uint32_t compare = 0;
  uint32_t is_number_text = 0;
  uint32_t append_float = 0;
  uint32_t append_number = 0;
  uint32_t append_number_b = 0;
  uint32_t truncate = 0;
  uint32_t detach = 0;
  uint32_t reserve = 0;
  uint32_t backslashes_to_slashes = 0;
  uint32_t format_into_buffer = 0;
  uint32_t concatenate_number = 0;
  uint32_t string_equals_text = 0;
  uint32_t rep_release = 0;  // StringRep::Release
  // members
  uint32_t construct = 0;  // String::String
  uint32_t destroy = 0;    // String::~String
  uint32_t construct_from_text = 0;
  uint32_t construct_copy = 0;
  uint32_t construct_substring = 0;
  uint32_t construct_from_char = 0;
  uint32_t construct_from_float = 0;
  uint32_t construct_from_integer = 0;
  uint32_t construct_from_integer_b = 0;  // ConstructFromIntegerSecondFormat
  uint32_t assign_string = 0;
  uint32_t assign_text = 0;
  uint32_t append_text = 0;
  uint32_t append_string = 0;
  uint32_t plus_string = 0;  // operator+= (String form)
  uint32_t plus_text = 0;    // operator+= (text form)
  uint32_t append_char = 0;  // operator+= (character form)
  uint32_t plus_truth = 0;   // operator+= (truth-value form)
  uint32_t char_at = 0;
  uint32_t char_at_const = 0;
  uint32_t length = 0;
  uint32_t text = 0;
  uint32_t compare_no_case_n_text = 0;    // CompareNoCaseN (text form)
  uint32_t compare_no_case_n_string = 0;  // CompareNoCaseN (String form)
  uint32_t compare_no_case_text = 0;
  uint32_t compare_no_case_string = 0;
  uint32_t compare_n_text = 0;
  uint32_t compare_n_string = 0;
  uint32_t to_lower = 0;
  uint32_t to_upper = 0;
  uint32_t is_number = 0;
  uint32_t concatenate_text = 0;

  // module data
  uint32_t number_format = 0;    // AppendNumber, ConstructFromInteger, ConcatenateNumber
  uint32_t number_format_b = 0;  // AppendNumberVariantB, ConstructFromIntegerSecondFormat
  uint32_t float_format = 0;     // AppendFloat
  uint32_t float_format_32 = 0;  // ConstructFromFloat
  uint32_t false_text = 0;       // operator+= (truth-value form)
  uint32_t true_text = 0;
  uint32_t spare_char = 0;  // where CharAt points outside the text
  uint32_t empty_text = 0;

  // Every routine address above, checked against the module's code at compile time.
  constexpr std::array<uint32_t, 49> routines() const {
    return {to_lower_text,
            to_upper_text,
            compare_no_case_n,
            compare_no_case,
            compare_n,
            compare,
            is_number_text,
            append_float,
            append_number,
            append_number_b,
            truncate,
            detach,
            reserve,
            backslashes_to_slashes,
            format_into_buffer,
            concatenate_number,
            string_equals_text,
            rep_release,
            construct,
            destroy,
            construct_from_text,
            construct_copy,
            construct_substring,
            construct_from_char,
            construct_from_float,
            construct_from_integer,
            construct_from_integer_b,
            assign_string,
            assign_text,
            append_text,
            append_string,
            plus_string,
            plus_text,
            append_char,
            plus_truth,
            char_at,
            char_at_const,
            length,
            text,
            compare_no_case_n_text,
            compare_no_case_n_string,
            compare_no_case_text,
            compare_no_case_string,
            compare_n_text,
            compare_n_string,
            to_lower,
            to_upper,
            is_number,
            concatenate_text};
  }
};

template <class P>
struct Strings {
  static_assert(all_in_code<typename P::Crt>(P::kString), "a routine address lies outside the module's code");

  // ---- core ----
  static void Reserve(CpuContext& c, uint32_t self, int32_t size, uint32_t keep_contents);
  static void Detach(CpuContext& c, uint32_t self);
  static void Truncate(CpuContext& c, uint32_t self, int32_t count);
  static uint32_t AppendNumber(CpuContext& c, uint32_t self, int32_t value);
  static uint32_t AppendNumberVariantB(CpuContext& c, uint32_t self, int32_t value);
  static uint32_t AppendFloat(CpuContext& c, uint32_t self, float value);
  static void BackslashesToSlashes(CpuContext& c, uint32_t self);
  static uint32_t ConcatenateNumber(CpuContext& c, uint32_t result, uint32_t source, int32_t value);
  static uint32_t ToLowerText(CpuContext& c, uint32_t text);
  static uint32_t ToUpperText(CpuContext& c, uint32_t text);
  static int32_t CompareNoCaseN(CpuContext& c, uint32_t a, uint32_t b, int32_t count);
  static int32_t CompareNoCase(CpuContext& c, uint32_t a, uint32_t b);
  static int32_t CompareN(CpuContext& c, uint32_t a, uint32_t b, int32_t count);
  static int32_t Compare(CpuContext& c, uint32_t a, uint32_t b);
  static bool IsNumberText(CpuContext& c, uint32_t text);
  static uint32_t FormatIntoBuffer(CpuContext& c, uint32_t dst, int32_t size, uint32_t format, VaArgs args);
  static bool StringEqualsText(CpuContext& c, uint32_t string, uint32_t text);
  // StringRep::Release: ECX is the representation; 1 when this freed it.
  static bool Release(CpuContext& c, uint32_t rep);

  // ---- members ----
  static uint32_t String(CpuContext& c, uint32_t self);
  static void StringDestructor(CpuContext& c, uint32_t self);
  static uint32_t ConstructFromText(CpuContext& c, uint32_t self, uint32_t text);
  static uint32_t ConstructCopy(CpuContext& c, uint32_t self, uint32_t other);
  // source: a representation word on which the caller took an owner; released here.
  static uint32_t ConstructSubstring(CpuContext& c, uint32_t self, uint32_t source, int32_t start, int32_t end);
  static uint32_t ConstructFromChar(CpuContext& c, uint32_t self, uint32_t ch);
  static uint32_t ConstructFromFloat(CpuContext& c, uint32_t self, float value);
  static uint32_t ConstructFromInteger(CpuContext& c, uint32_t self, int32_t value);
  static uint32_t ConstructFromIntegerSecondFormat(CpuContext& c, uint32_t self, int32_t value);
  static uint32_t AssignString(CpuContext& c, uint32_t self, uint32_t other);
  static uint32_t AssignText(CpuContext& c, uint32_t self, uint32_t text);
  static void AppendText(CpuContext& c, uint32_t self, uint32_t text);
  static void AppendString(CpuContext& c, uint32_t self, uint32_t other);
  static uint32_t PlusString(CpuContext& c, uint32_t self, uint32_t other);
  static uint32_t PlusText(CpuContext& c, uint32_t self, uint32_t text);
  static uint32_t AppendChar(CpuContext& c, uint32_t self, uint32_t ch);
  static uint32_t PlusTruth(CpuContext& c, uint32_t self, uint32_t value);
  static uint32_t CharAt(CpuContext& c, uint32_t self, int32_t index);
  static uint8_t CharAtConst(CpuContext& c, uint32_t self, int32_t index);
  static int32_t Length(CpuContext& c, uint32_t self);
  static uint32_t Text(CpuContext& c, uint32_t self);
  static int32_t CompareNoCaseNText(CpuContext& c, uint32_t self, uint32_t text, int32_t count);
  static int32_t CompareNoCaseNString(CpuContext& c, uint32_t self, uint32_t other, int32_t count);
  static int32_t CompareNoCaseText(CpuContext& c, uint32_t self, uint32_t text);
  static int32_t CompareNoCaseString(CpuContext& c, uint32_t self, uint32_t other);
  static int32_t CompareNText(CpuContext& c, uint32_t self, uint32_t text, int32_t count);
  static int32_t CompareNString(CpuContext& c, uint32_t self, uint32_t other, int32_t count);
  static uint32_t ToLower(CpuContext& c, uint32_t self);
  static uint32_t ToUpper(CpuContext& c, uint32_t self);
  static bool IsNumber(CpuContext& c, uint32_t self);
  static uint32_t ConcatenateText(CpuContext& c, uint32_t result, uint32_t left, uint32_t text);

  static std::vector<DispatchEntry> entries();
};

// ---- entries for direct calls: fw::kReserve<GameFw> and the like ----
template <class P> inline constexpr DispatchEntry kToLowerText = c_at<P::kString.to_lower_text, &Strings<P>::ToLowerText>;
template <class P> inline constexpr DispatchEntry kToUpperText = c_at<P::kString.to_upper_text, &Strings<P>::ToUpperText>;
template <class P> inline constexpr DispatchEntry kCompareNoCaseN = c_at<P::kString.compare_no_case_n, &Strings<P>::CompareNoCaseN>;
template <class P> inline constexpr DispatchEntry kCompareNoCase = c_at<P::kString.compare_no_case, &Strings<P>::CompareNoCase>;
template <class P> inline constexpr DispatchEntry kCompareN = c_at<P::kString.compare_n, &Strings<P>::CompareN>;
template <class P> inline constexpr DispatchEntry kCompare = c_at<P::kString.compare, &Strings<P>::Compare>;
template <class P> inline constexpr DispatchEntry kIsNumberText = c_at<P::kString.is_number_text, &Strings<P>::IsNumberText>;
template <class P> inline constexpr DispatchEntry kAppendFloat = this_at<P::kString.append_float, &Strings<P>::AppendFloat, 4>;
template <class P> inline constexpr DispatchEntry kAppendNumber = this_at<P::kString.append_number, &Strings<P>::AppendNumber, 4>;
template <class P> inline constexpr DispatchEntry kAppendNumberVariantB = this_at<P::kString.append_number_b, &Strings<P>::AppendNumberVariantB, 4>;
template <class P> inline constexpr DispatchEntry kTruncate = this_at<P::kString.truncate, &Strings<P>::Truncate, 4>;
template <class P> inline constexpr DispatchEntry kDetach = this_at<P::kString.detach, &Strings<P>::Detach, 0>;
template <class P> inline constexpr DispatchEntry kReserve = this_at<P::kString.reserve, &Strings<P>::Reserve, 8>;
template <class P> inline constexpr DispatchEntry kBackslashesToSlashes = this_at<P::kString.backslashes_to_slashes, &Strings<P>::BackslashesToSlashes, 0>;
template <class P> inline constexpr DispatchEntry kFormatIntoBuffer = c_at<P::kString.format_into_buffer, &Strings<P>::FormatIntoBuffer>;
template <class P> inline constexpr DispatchEntry kConcatenateNumber = c_at<P::kString.concatenate_number, &Strings<P>::ConcatenateNumber>;
template <class P> inline constexpr DispatchEntry kStringEqualsText = c_at<P::kString.string_equals_text, &Strings<P>::StringEqualsText>;
template <class P> inline constexpr DispatchEntry kStringRepRelease = this_at<P::kString.rep_release, &Strings<P>::Release, 0>;

template <class P> inline constexpr DispatchEntry kStringConstruct = this_at<P::kString.construct, &Strings<P>::String, 0>;
template <class P> inline constexpr DispatchEntry kStringDestroy = this_at<P::kString.destroy, &Strings<P>::StringDestructor, 0>;
template <class P> inline constexpr DispatchEntry kConstructFromText = this_at<P::kString.construct_from_text, &Strings<P>::ConstructFromText, 4>;
template <class P> inline constexpr DispatchEntry kConstructCopy = this_at<P::kString.construct_copy, &Strings<P>::ConstructCopy, 4>;
template <class P> inline constexpr DispatchEntry kConstructSubstring = this_at<P::kString.construct_substring, &Strings<P>::ConstructSubstring, 12>;
template <class P> inline constexpr DispatchEntry kConstructFromChar = this_at<P::kString.construct_from_char, &Strings<P>::ConstructFromChar, 4>;
template <class P> inline constexpr DispatchEntry kConstructFromFloat = this_at<P::kString.construct_from_float, &Strings<P>::ConstructFromFloat, 4>;
template <class P> inline constexpr DispatchEntry kConstructFromInteger = this_at<P::kString.construct_from_integer, &Strings<P>::ConstructFromInteger, 4>;
template <class P> inline constexpr DispatchEntry kConstructFromIntegerSecondFormat = this_at<P::kString.construct_from_integer_b, &Strings<P>::ConstructFromIntegerSecondFormat, 4>;
template <class P> inline constexpr DispatchEntry kAssignString = this_at<P::kString.assign_string, &Strings<P>::AssignString, 4>;
template <class P> inline constexpr DispatchEntry kAssignText = this_at<P::kString.assign_text, &Strings<P>::AssignText, 4>;
template <class P> inline constexpr DispatchEntry kAppendText = this_at<P::kString.append_text, &Strings<P>::AppendText, 4>;
template <class P> inline constexpr DispatchEntry kAppendString = this_at<P::kString.append_string, &Strings<P>::AppendString, 4>;
template <class P> inline constexpr DispatchEntry kPlusString = this_at<P::kString.plus_string, &Strings<P>::PlusString, 4>;
template <class P> inline constexpr DispatchEntry kPlusText = this_at<P::kString.plus_text, &Strings<P>::PlusText, 4>;
template <class P> inline constexpr DispatchEntry kAppendChar = this_at<P::kString.append_char, &Strings<P>::AppendChar, 4>;
template <class P> inline constexpr DispatchEntry kPlusTruth = this_at<P::kString.plus_truth, &Strings<P>::PlusTruth, 4>;
template <class P> inline constexpr DispatchEntry kCharAt = this_at<P::kString.char_at, &Strings<P>::CharAt, 4>;
template <class P> inline constexpr DispatchEntry kCharAtConst = this_at<P::kString.char_at_const, &Strings<P>::CharAtConst, 4>;
template <class P> inline constexpr DispatchEntry kStringLength = this_at<P::kString.length, &Strings<P>::Length, 0>;
template <class P> inline constexpr DispatchEntry kStringText = this_at<P::kString.text, &Strings<P>::Text, 0>;
template <class P> inline constexpr DispatchEntry kCompareNoCaseNText = this_at<P::kString.compare_no_case_n_text, &Strings<P>::CompareNoCaseNText, 8>;
template <class P> inline constexpr DispatchEntry kCompareNoCaseNString = this_at<P::kString.compare_no_case_n_string, &Strings<P>::CompareNoCaseNString, 8>;
template <class P> inline constexpr DispatchEntry kCompareNoCaseText = this_at<P::kString.compare_no_case_text, &Strings<P>::CompareNoCaseText, 4>;
template <class P> inline constexpr DispatchEntry kCompareNoCaseString = this_at<P::kString.compare_no_case_string, &Strings<P>::CompareNoCaseString, 4>;
template <class P> inline constexpr DispatchEntry kCompareNText = this_at<P::kString.compare_n_text, &Strings<P>::CompareNText, 8>;
template <class P> inline constexpr DispatchEntry kCompareNString = this_at<P::kString.compare_n_string, &Strings<P>::CompareNString, 8>;
template <class P> inline constexpr DispatchEntry kStringToLower = this_at<P::kString.to_lower, &Strings<P>::ToLower, 0>;
template <class P> inline constexpr DispatchEntry kStringToUpper = this_at<P::kString.to_upper, &Strings<P>::ToUpper, 0>;
template <class P> inline constexpr DispatchEntry kStringIsNumber = this_at<P::kString.is_number, &Strings<P>::IsNumber, 0>;
template <class P> inline constexpr DispatchEntry kConcatenateText = c_at<P::kString.concatenate_text, &Strings<P>::ConcatenateText>;

}  // namespace recomp::fw
