// The registry of published properties: what the form-file reader and writer
// know of a class. Each class declares itself once, in its own source file:
//
//   const bool Registered = TPublished<TODBCTable>("TODBCTable", "TODBCDataSet")
//       .Prop("TableName", &TODBCTable::TableName, &TODBCTable::SetTableName)
//       .Prop("ReadOnly", &TODBCTable::ReadOnly, &TODBCTable::SetReadOnly, false)
//       .Done();
//
// The kind of a property follows from its getter's type (Boolean, integer,
// float, string, string list, component reference); enumerations and sets
// name their values. A property with a default is stored only when its value
// differs from it; one without is always stored; strings, string lists and
// references are stored when not empty. `Stored` replaces that rule for the
// property declared last.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "zephrin/rtl/BinaryPropertyFiler.h"
#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/Set.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

enum class TPropKind : std::uint8_t {
  Integer,
  Boolean,
  Enum,
  Set,
  Float,
  String,
  Strings,     ///< a string list the object owns
  Component,   ///< a reference to another component, stored by name
  Object,      ///< an owned persistent object; its properties are stored as "Name.Sub"
  Collection,  ///< an owned list of persistent items, stored as "< item ... end >"
};

/// One published property. Accessors take the object as a `TPersistent` of
/// the declaring class (or a class derived from it).
struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  /// Enum, Set: the name of each ordinal, from 0.
  std::vector<std::string> Names;
  /// Integer: the values the property's type holds.
  std::int64_t Min = 0, Max = 0;
  /// Integer, Boolean, Enum, Set (bit mask): the default, if any.
  std::optional<std::int64_t> OrdDefault;
  std::optional<double> FloatDefault;
  /// Component: the C++ class a referenced component must be of.
  std::type_index RefType = typeid(void);
  /// The C++ type of the property's value (the getter's result without
  /// reference or pointer): what a property editor is registered for.
  std::type_index ValueType = typeid(void);

  std::function<std::int64_t(TPersistent&)> GetOrd;
  std::function<void(TPersistent&, std::int64_t)> SetOrd;
  std::function<double(TPersistent&)> GetFloat;
  std::function<void(TPersistent&, double)> SetFloat;
  std::function<std::string(TPersistent&)> GetString;
  std::function<void(TPersistent&, const std::string&)> SetString;
  /// Strings: copies the property's lines into the list / the list's lines into the property.
  std::function<void(TPersistent&, TStrings&)> GetStrings;
  std::function<void(TPersistent&, TStrings&)> SetStrings;
  std::function<TComponent*(TPersistent&)> GetComponent;
  std::function<void(TPersistent&, TComponent*)> SetComponent;
  /// Component: true when the component is of the class the property takes.
  std::function<bool(TComponent*)> Accepts;
  /// Object: the owned object.
  std::function<TPersistent*(TPersistent&)> GetObject;
  /// Collection: the items, removing them all, and adding an empty one.
  std::function<int(TPersistent&)> ItemCount;
  std::function<TPersistent*(TPersistent&, int)> Item;
  std::function<void(TPersistent&)> ClearItems;
  std::function<TPersistent*(TPersistent&)> AddItem;

  /// Replaces the default rule when set: true when the value is written.
  std::function<bool(TPersistent&)> Stored;
  /// Written (and so read) after every other property of the object: a
  /// state such as `Active` that other setters reset while they are read.
  bool Last = false;
};

/// A registered class.
struct TClassInfo {
  std::string Name;
  /// The registered class it derives from, whose properties it has too.
  std::string BaseName;
  std::type_index Type = typeid(void);
  /// Components only: creates one with `Owner`.
  std::function<TComponent*(TComponent* Owner)> Create;
  std::vector<TPropInfo> Props;
  /// Declares the binary properties (null: none besides the base's).
  std::function<void(TPersistent&, TBinaryPropertyFiler&)> DefineProperties;
  /// The component under which this one is written, or null for the top
  /// level (a persistent field under its dataset); and the link that the
  /// reader makes to the component it finds this one written under.
  std::function<TComponent*(TComponent&)> GetParent;
  std::function<void(TComponent&, TComponent&)> SetParent;
};

/// Adds `Info` to the registry. A second class of the same name raises
/// `EComponentError`.
void RegisterClassInfo(TClassInfo Info);
/// The class registered under `Name` (ignoring case), or null.
const TClassInfo* FindClassInfo(const std::string& Name);
/// The class registered for the C++ type, or null.
const TClassInfo* FindClassInfo(std::type_index Type);
/// The published properties of `Info` with those of its bases, bases first,
/// those marked `Last` at the end.
std::vector<const TPropInfo*> PublishedProperties(const TClassInfo& Info);
/// The published property `Name` (ignoring case), or null.
const TPropInfo* FindPublishedProperty(const TClassInfo& Info, const std::string& Name);
/// Calls the `DefineProperties` of `Info` and of its bases, bases first.
void DefineClassProperties(const TClassInfo& Info, TPersistent& Obj, TBinaryPropertyFiler& Filer);
/// The parent link hooks of `Info` or of its nearest base that has them.
const TClassInfo* ParentLinkClass(const TClassInfo& Info);

namespace published_detail {

template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {};

// True for a getter result that is a string list (by reference) or a
// pointer to one.
template <class R>
inline constexpr bool IsStringsGetter = std::is_base_of_v<TStrings, R> ||
                                        (std::is_pointer_v<R> &&
                                         std::is_base_of_v<TStrings, std::remove_cv_t<std::remove_pointer_t<R>>>);

// The object a getter returns by pointer or by reference.
template <class X>
auto* AddressOf(X&& V) {
  if constexpr (std::is_pointer_v<std::remove_cvref_t<X>>)
    return V;
  else
    return &V;
}

template <class C>
C& As(TPersistent& Obj) {
  return dynamic_cast<C&>(Obj);
}

}  // namespace published_detail

/// Declares class `C` and its published properties; `Done` registers them.
template <class C>
class TPublished {
 public:
  explicit TPublished(std::string Name, std::string BaseName = {}) {
    FInfo.Name = std::move(Name);
    FInfo.BaseName = std::move(BaseName);
    FInfo.Type = typeid(C);
    if constexpr (std::is_base_of_v<TComponent, C> && std::is_constructible_v<C, TComponent*>)
      FInfo.Create = [](TComponent* Owner) -> TComponent* { return new C(Owner); };
  }

  /// A property always stored.
  template <class G, class S>
  TPublished& Prop(std::string Name, G Get, S Set) {
    Add(std::move(Name), Get, Set);
    return *this;
  }
  /// A property stored when its value differs from `Default`.
  template <class G, class S, class D>
  TPublished& Prop(std::string Name, G Get, S Set, D Default) {
    TPropInfo& P = Add(std::move(Name), Get, Set);
    if (P.Kind == TPropKind::Float)
      P.FloatDefault = static_cast<double>(Default);
    else
      P.OrdDefault = static_cast<std::int64_t>(Default);
    return *this;
  }
  /// An enumeration whose ordinals are named by `Names`.
  template <class G, class S, class D>
  TPublished& Enum(std::string Name, G Get, S Set, std::vector<std::string> Names, D Default) {
    using R = std::remove_cvref_t<std::invoke_result_t<G, C&>>;
    TPropInfo& P = Base(std::move(Name), TPropKind::Enum);
    P.ValueType = typeid(R);
    P.Names = std::move(Names);
    P.OrdDefault = static_cast<std::int64_t>(Default);
    P.GetOrd = [Get](TPersistent& O) {
      return static_cast<std::int64_t>(std::invoke(Get, published_detail::As<C>(O)));
    };
    P.SetOrd = [Set](TPersistent& O, std::int64_t V) {
      std::invoke(Set, published_detail::As<C>(O), static_cast<R>(V));
    };
    return *this;
  }
  /// A set (`TSet`) whose element ordinals are named by `Names`.
  template <class G, class S, class D>
  TPublished& SetOf(std::string Name, G Get, S Set, std::vector<std::string> Names, D Default) {
    using R = std::remove_cvref_t<std::invoke_result_t<G, C&>>;
    static_assert(published_detail::IsSet<R>::value, "SetOf takes a TSet property");
    TPropInfo& P = Base(std::move(Name), TPropKind::Set);
    P.ValueType = typeid(R);
    P.Names = std::move(Names);
    P.OrdDefault = static_cast<std::int64_t>(R(Default).Bits());
    P.GetOrd = [Get](TPersistent& O) {
      return static_cast<std::int64_t>(std::invoke(Get, published_detail::As<C>(O)).Bits());
    };
    P.SetOrd = [Set](TPersistent& O, std::int64_t V) {
      std::invoke(Set, published_detail::As<C>(O), R::FromBits(static_cast<std::uint64_t>(V)));
    };
    return *this;
  }
  /// A string list whose stored lines `GetLines` fills in (for a property
  /// that stores something other than what the object holds).
  template <class S>
  TPublished& Lines(std::string Name, std::function<void(C&, TStrings&)> GetLines, S Set) {
    TPropInfo& P = Base(std::move(Name), TPropKind::Strings);
    P.ValueType = typeid(TStrings);
    P.GetStrings = [GetLines](TPersistent& O, TStrings& Out) {
      Out.Clear();
      GetLines(published_detail::As<C>(O), Out);
    };
    P.SetStrings = [Set](TPersistent& O, TStrings& In) {
      if constexpr (std::is_invocable_v<S, C&, TStrings*>)
        std::invoke(Set, published_detail::As<C>(O), &In);
      else
        std::invoke(Set, published_detail::As<C>(O), static_cast<const TStrings&>(In));
    };
    return *this;
  }
  /// An owned persistent object (by pointer or reference), written through
  /// its own class's properties.
  template <class G>
  TPublished& Object(std::string Name, G Get) {
    TPropInfo& P = Base(std::move(Name), TPropKind::Object);
    using R = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<std::invoke_result_t<G, C&>>>>;
    P.ValueType = typeid(R);
    P.GetObject = [Get](TPersistent& O) -> TPersistent* {
      return published_detail::AddressOf(std::invoke(Get, published_detail::As<C>(O)));
    };
    return *this;
  }
  /// An owned collection of persistent items.
  TPublished& Collection(std::string Name, std::function<int(C&)> Count, std::function<TPersistent*(C&, int)> Item,
                         std::function<void(C&)> Clear, std::function<TPersistent*(C&)> Add) {
    TPropInfo& P = Base(std::move(Name), TPropKind::Collection);
    P.ItemCount = [Count](TPersistent& O) { return Count(published_detail::As<C>(O)); };
    P.Item = [Item](TPersistent& O, int I) { return Item(published_detail::As<C>(O), I); };
    P.ClearItems = [Clear](TPersistent& O) { Clear(published_detail::As<C>(O)); };
    P.AddItem = [Add](TPersistent& O) { return Add(published_detail::As<C>(O)); };
    return *this;
  }
  /// Replaces the stored rule of the property declared last.
  TPublished& Stored(std::function<bool(C&)> Rule) {
    FInfo.Props.back().Stored = [Rule](TPersistent& O) { return Rule(published_detail::As<C>(O)); };
    return *this;
  }
  /// Writes the property declared last after all others of the object.
  TPublished& WrittenLast() {
    FInfo.Props.back().Last = true;
    return *this;
  }
  /// The class's binary properties.
  TPublished& DefineProperties(std::function<void(C&, TBinaryPropertyFiler&)> Define) {
    FInfo.DefineProperties = [Define](TPersistent& O, TBinaryPropertyFiler& F) {
      Define(published_detail::As<C>(O), F);
    };
    return *this;
  }
  /// Where the component is written: under the component `Get` returns.
  TPublished& Parent(std::function<TComponent*(C&)> Get, std::function<void(C&, TComponent&)> Set) {
    FInfo.GetParent = [Get](TComponent& O) { return Get(published_detail::As<C>(O)); };
    FInfo.SetParent = [Set](TComponent& O, TComponent& Parent) { Set(published_detail::As<C>(O), Parent); };
    return *this;
  }

  /// Registers the class; true, for a namespace-scope constant to hold.
  bool Done() {
    RegisterClassInfo(std::move(FInfo));
    return true;
  }

 private:
  TPropInfo& Base(std::string Name, TPropKind Kind) {
    TPropInfo& P = FInfo.Props.emplace_back();
    P.Name = std::move(Name);
    P.Kind = Kind;
    return P;
  }

  template <class G, class S>
  TPropInfo& Add(std::string Name, G Get, S Set) {
    using R = std::remove_cvref_t<std::invoke_result_t<G, C&>>;
    TPropInfo& P = AddOfKind<R>(std::move(Name), Get, Set);
    if constexpr (published_detail::IsStringsGetter<R>)
      P.ValueType = typeid(TStrings);
    else
      P.ValueType = typeid(std::remove_cv_t<std::remove_pointer_t<R>>);
    return P;
  }

  template <class R, class G, class S>
  TPropInfo& AddOfKind(std::string Name, G Get, S Set) {
    using published_detail::As;
    if constexpr (std::is_same_v<R, bool>) {
      TPropInfo& P = Base(std::move(Name), TPropKind::Boolean);
      P.GetOrd = [Get](TPersistent& O) -> std::int64_t { return std::invoke(Get, As<C>(O)) ? 1 : 0; };
      P.SetOrd = [Set](TPersistent& O, std::int64_t V) { std::invoke(Set, As<C>(O), V != 0); };
      return P;
    } else if constexpr (std::is_integral_v<R>) {
      static_assert(sizeof(R) < 8 || std::is_signed_v<R>, "64-bit unsigned properties are not supported");
      TPropInfo& P = Base(std::move(Name), TPropKind::Integer);
      P.Min = static_cast<std::int64_t>(std::numeric_limits<R>::min());
      P.Max = static_cast<std::int64_t>(std::numeric_limits<R>::max());
      P.GetOrd = [Get](TPersistent& O) { return static_cast<std::int64_t>(std::invoke(Get, As<C>(O))); };
      P.SetOrd = [Set](TPersistent& O, std::int64_t V) { std::invoke(Set, As<C>(O), static_cast<R>(V)); };
      return P;
    } else if constexpr (std::is_floating_point_v<R>) {
      TPropInfo& P = Base(std::move(Name), TPropKind::Float);
      P.GetFloat = [Get](TPersistent& O) { return static_cast<double>(std::invoke(Get, As<C>(O))); };
      P.SetFloat = [Set](TPersistent& O, double V) { std::invoke(Set, As<C>(O), static_cast<R>(V)); };
      return P;
    } else if constexpr (std::is_same_v<R, std::string>) {
      TPropInfo& P = Base(std::move(Name), TPropKind::String);
      P.GetString = [Get](TPersistent& O) { return std::string(std::invoke(Get, As<C>(O))); };
      P.SetString = [Set](TPersistent& O, const std::string& V) { std::invoke(Set, As<C>(O), V); };
      return P;
    } else if constexpr (published_detail::IsStringsGetter<R>) {
      // A string list the object owns, returned by pointer or reference; its
      // setter takes a pointer or a reference.
      TPropInfo& P = Base(std::move(Name), TPropKind::Strings);
      P.GetStrings = [Get](TPersistent& O, TStrings& Out) {
        const TStrings* List = published_detail::AddressOf(std::invoke(Get, As<C>(O)));
        Out.Clear();
        if (List != nullptr)
          for (int I = 0; I < List->Count(); ++I) Out.Add(List->Strings(I));
      };
      P.SetStrings = [Set](TPersistent& O, TStrings& In) {
        if constexpr (std::is_invocable_v<S, C&, TStrings*>)
          std::invoke(Set, As<C>(O), &In);
        else
          std::invoke(Set, As<C>(O), static_cast<const TStrings&>(In));
      };
      return P;
    } else if constexpr (std::is_pointer_v<R> &&
                         std::is_base_of_v<TComponent, std::remove_cv_t<std::remove_pointer_t<R>>>) {
      using T = std::remove_cv_t<std::remove_pointer_t<R>>;
      TPropInfo& P = Base(std::move(Name), TPropKind::Component);
      P.RefType = typeid(T);
      P.GetComponent = [Get](TPersistent& O) -> TComponent* {
        return const_cast<T*>(static_cast<const T*>(std::invoke(Get, As<C>(O))));
      };
      P.SetComponent = [Set](TPersistent& O, TComponent* V) { std::invoke(Set, As<C>(O), dynamic_cast<T*>(V)); };
      P.Accepts = [](TComponent* V) { return V == nullptr || dynamic_cast<T*>(V) != nullptr; };
      return P;
    } else {
      static_assert(sizeof(R) == 0, "no property kind for this getter's type; use Enum, SetOf or Object");
    }
  }

  TClassInfo FInfo;
};

}  // namespace zephrin
