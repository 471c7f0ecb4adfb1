// The model language "mekvora_language" in the grammar notation of the tree-sitter generator. This text
// is the reference that ModelSyntaxTree.cpp follows by hand (node names, aliases, order of children and
// the lexical rules); no generated parser is built from it.

const PREC = {unary: 2, multiply: 3, add: 4, compare: 5, not: 6, and: 7, or: 8, conditional: 9};
const LETTER = /[A-Za-z_$\u0401\u0410-\u044F\u0451]/;
const commaSep = (rule) => optional(seq(rule, repeat(seq(',', rule))));

module.exports = grammar({
  name: 'mekvora_language',
  word: $ => $.object_name,
  extras: $ => [/\s/, $.comment],
  inline: $ => [$._reference, $._primary, $._operand, $._expression, $._value, $._logical_expression],

  rules: {
    text_file: $ => repeat(choice($.declaration, $.attachment, $.set_statement)),

    declaration: $ => seq(alias($.object_name, $.object_type), $.object_name, optional($.function_parameter_list),
                          optional(alias($.string, $.object_comment)), '=', $.assignment, ';'),
    attachment: $ => seq(alias($.object_name, $.attachment_object_type), $._reference, '<', $.reference_list, ';'),
    set_statement: $ => seq($.set_operator, alias($.object_name, $.set_target), '=', $.set_initializer, ';'),
    set_operator: $ => 'set',
    assignment: $ => $._value,

    _reference: $ => seq($.object_name, repeat(choice(
      seq(token.immediate('.'), $.object_child_name),
      seq($.list_index, optional(seq('.', $.object_child_name)))))),
    list_index: $ => seq('[', $._expression, ']'),
    function_name: $ => $._reference,
    function_parameter_list: $ => seq('(', commaSep($.function_parameter), ')'),
    function_parameter: $ => seq(alias($.object_name, $.function_parameter_name), $.units),
    function_parameter_reference: $ => seq('#', $.object_name),

    _primary: $ => choice($._reference, seq($.number, optional($.units)), $.function_parameter_reference,
                          $.parenthesized_expression, $.call_expression),
    _operand: $ => choice($._primary, $.unary_expression, $.binary_expression),
    _expression: $ => choice($._operand, $.conditional_expression),
    _value: $ => choice($._expression, $.string),
    _logical_expression: $ => choice($.logical_parenthesized_expression, $.logical_unary_expression,
                                     $.logical_binary_expression),

    parenthesized_expression: $ => seq('(', $._expression, ')'),
    unary_expression: $ => prec(PREC.unary, seq(choice('+', '-'), $._primary)),
    binary_expression: $ => choice(
      prec.left(PREC.multiply, seq($._operand, choice('*', '/'), $._operand)),
      prec.left(PREC.add, seq($._operand, choice('+', '-'), $._operand))),
    conditional_expression: $ => prec.right(PREC.conditional,
      seq($._logical_expression, '->', $._operand, ',', $._expression)),
    logical_parenthesized_expression: $ => seq('(', $._logical_expression, ')'),
    logical_unary_expression: $ => prec(PREC.not, seq('!', $._logical_expression)),
    logical_binary_expression: $ => choice(
      prec(PREC.compare, seq($._operand, choice('<', '==', '!=', '>', '>=', '<='), $._operand)),
      prec.left(PREC.and, seq($._logical_expression, '&', $._logical_expression)),
      prec.left(PREC.or, seq($._logical_expression, '|', $._logical_expression))),

    call_expression: $ => seq($.function_name, '(',
      commaSep(choice($.assembly_parameter, $.key_parameter, $.positional_parameter)), ')'),
    assembly_parameter: $ => seq('#', optional(alias($.object_name, $.object_type)), $.object_name, '=', $._value),
    key_parameter: $ => seq(alias($.object_name, $.key_parameter_name), '=',
                            choice($._value, $.flag, $.unnamed_method_call)),
    positional_parameter: $ => choice($._value, $.flag, $.unnamed_method_call),
    flag: $ => seq($.object_name, token.immediate(':')),
    unnamed_method_call: $ => choice(seq('(', $._value, repeat1(seq(',', $._value)), ')'),
                                     seq('(', $.string, ')')),
    reference_list: $ => seq('(', commaSep($._reference), ')'),
    set_initializer: $ => choice($._reference, $.string, $.quantity_units, $.flag, $.reference_list),

    object_name: $ => token(seq(LETTER, repeat(choice(LETTER, /[0-9]/)))),
    object_child_name: $ => token.immediate(seq(LETTER, repeat(choice(LETTER, /[0-9]/)))),
    number: $ => token(choice(seq(/[0-9]+/, optional(seq('.', /[0-9]*/)), optional(/[eE][+-]?[0-9]+/)),
                              seq('.', /[0-9]+/, optional(/[eE][+-]?[0-9]+/)))),
    string: $ => /"[^"\x00]*"/,
    units: $ => /\[[\s%\/^0-9A-Za-z]*\]/,
    quantity_units: $ => /[%1A-Za-z]+([2-9][1-9]*)?([\s\/^]+[%0-9A-Za-z]+)+/,
    comment: $ => token(choice(seq(/\/[\/\\]/, /[^\n\x00]*/), seq('/#', /[^\x00]*/),
                               seq('/*', /[^*]*\*+([^/*][^*]*\*+)*/, '/'))),
  },
});
