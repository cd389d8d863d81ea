// Everyday jQuery as a page author writes it; the same probes serve every
// jQuery version (jquery-*.html). Each probe leaves the fixture as it found
// it, or works on elements of its own.

function texts($set) {
  return $set.map(function () { return $(this).text(); }).get();
}
function ids($set) {
  return $set.map(function () { return this.id || this.tagName.toLowerCase(); }).get();
}

// Selectors
probe('select by id and tag', function () {
  return [$('#list').length, $('#list')[0].tagName.toLowerCase(), $('li').length];
});
probe('select by class', function () {
  return [$('.a').length, $('.a.b').length, texts($('li.b'))];
});
probe('child and descendant', function () {
  return [texts($('#list > li.b')), $('#para b, #para i').length, $('#fixture p b').text()];
});
probe('positional selectors', function () {
  return [$('#list li:eq(1)').text(), $('#list li:last').text(), texts($('#list li:even')), texts($('#list li:gt(1)'))];
});
probe('attribute selectors', function () {
  return [$('input[name="user"]').val(), $('input[type=checkbox]').length, $('[name^=n]').length, $('a[href$="#"]').length];
});
probe('form pseudo selectors', function () {
  return [$('#form :checked').length, $('#form :checkbox').length, $('#form :input').length, $('#form input:not(:checked)').length];
});
probe('contains and has', function () {
  return [texts($('#list li:contains("t")')), $('p:has(b)').attr('id'), $('#list li').not('.a').length];
});
probe('selection in a context', function () {
  return [$('b', '#para').text(), $('#para').find('i').text(), $('li', document.getElementById('list')).length];
});

// Traversal
probe('parent parents closest', function () {
  var b = $('#para b');
  return [b.parent().attr('id'), b.parents('div').attr('id'), b.closest('#fixture').length, b.closest('ul').length];
});
probe('children and siblings', function () {
  var second = $('#list li').eq(1);
  return [$('#list').children().length, second.siblings().length, second.next().text(), second.prev().text(),
    texts(second.nextAll()), second.prevAll().length];
});
probe('index eq first last slice', function () {
  var items = $('#list li');
  return [items.index($('.b').first()), items.eq(-1).text(), items.first().text(), items.last().text(),
    texts(items.slice(1, 3))];
});
probe('contents filter is', function () {
  return [$('#para').contents().length, $('#para').contents().filter(function () { return this.nodeType === 3; }).length,
    $('#list li').filter('.a').length, $('#list li').is('.b'), $('#para').is('div')];
});
probe('add addBack end', function () {
  return [$('#para').add('#list').length, $('#list').find('li.a').addBack().length,
    $('#list').find('li').end().attr('id')];
});
probe('each with index', function () {
  var seen = [];
  $('#list li').each(function (i, element) { seen.push(i + ':' + $(element).text()); });
  return seen;
});

// Manipulation
probe('append prepend before after', function () {
  var holder = $('<div id="m1"><span>mid</span></div>').appendTo('body');
  holder.append('<i>end</i>').prepend('<b>start</b>');
  holder.find('span').before('<u>b</u>').after('<em>a</em>');
  var html = holder.html().toLowerCase();
  holder.remove();
  return [html, $('#m1').length];
});
probe('html and text', function () {
  var d = $('<div/>').appendTo('body');
  d.html('<p>One <b>two</b></p>');
  var r = [d.text(), d.find('b').length];
  d.text('<b>not bold</b>');
  r.push(d.find('b').length, d.text());
  d.remove();
  return r;
});
probe('attr removeAttr prop', function () {
  var input = $('<input type="checkbox" title="t1">').appendTo('body');
  var r = [input.attr('title'), input.prop('checked')];
  input.attr('title', 't2').prop('checked', true);
  r.push(input.attr('title'), input.prop('checked'), input.is(':checked'));
  input.removeAttr('title');
  r.push(input.attr('title') === undefined);
  input.remove();
  return r;
});
probe('attr with a map and a function', function () {
  var d = $('<div/>').attr({ id: 'made', 'data-x': '5' });
  d.attr('title', function (i, old) { return 'was ' + old; });
  return [d.attr('id'), d.attr('data-x'), d.attr('title')];
});
probe('val of fields', function () {
  var r = [$('input[name=user]').val(), $('select[name=pick]').val(), $('textarea').val()];
  var select = $('<select><option value="a">A</option><option value="b">B</option></select>');
  select.val('b');
  r.push(select.val(), select[0].selectedIndex);
  return r;
});
probe('field state apart from attributes', function () {
  var box = $('<input type="checkbox">').appendTo('#fixture');
  var text = $('<input type="text" value="first">').appendTo('#fixture');
  box.prop('checked', true);
  text.val('typed');
  var r = [box.attr('checked') === undefined, box.prop('checked'), box.is(':checked'), box[0].defaultChecked,
    text.attr('value'), text.val(), text[0].defaultValue];
  var form = $('<form><input name="a" value="v"><input type="checkbox" name="c" checked>' +
    '<select name="s"><option selected>1</option><option>2</option></select></form>').appendTo('#fixture');
  form.find('[name=a]').val('changed');
  form.find('[name=c]').prop('checked', false);
  form.find('option').eq(1).prop('selected', true);
  r.push(form.serialize(), form.find(':checked').length);
  form[0].reset();
  r.push(form.serialize(), form.find('[name=c]').is(':checked'));
  box.remove();
  text.remove();
  form.remove();
  return r;
});
probe('find in markup outside the document', function () {
  var d = $('<div><p class="x"><b>1</b></p><p><b>2</b></p></div>');
  var fragment = document.createDocumentFragment();
  fragment.appendChild($('<span class="y"><i>3</i></span>')[0]);
  return [d.find('b').length, d.find('p.x b').text(), d.find('p:first').length, $('b', d).length,
    d.children('p').eq(1).find('b').text(), fragment.querySelectorAll('.y i').length, $(fragment).find('i').text()];
});
probe('create with properties', function () {
  var d = $('<div/>', { id: 'fresh', 'class': 'one two', text: 'hello' });
  return [d.attr('id'), d.attr('class'), d.text(), d[0].nodeName];
});
probe('clone with data and events', function () {
  var hits = 0;
  var d = $('<div><span>x</span></div>').data('k', 7).on('click', function () { hits++; });
  var copy = d.clone(true), bare = d.clone();
  copy.trigger('click');
  bare.trigger('click');
  return [copy.data('k'), bare.data('k') === undefined, hits, copy.find('span').text()];
});
probe('wrap and unwrap', function () {
  var holder = $('<div><span>a</span><span>b</span></div>');
  holder.find('span').wrap('<p class="w"></p>');
  var r = [holder.find('p.w').length, holder.children().first()[0].nodeName];
  holder.find('span').unwrap();
  r.push(holder.find('p').length, holder.children().length);
  holder.find('span').wrapAll('<section></section>');
  r.push(holder.children().length, holder.find('section span').length);
  return r;
});
probe('remove detach empty', function () {
  var holder = $('<div><i>1</i><i>2</i><i>3</i></div>').appendTo('body');
  var hits = 0;
  var first = holder.find('i').first().on('click', function () { hits++; });
  first.detach();
  first.trigger('click');
  holder.find('i').last().remove();
  var r = [holder.children().length, hits];
  holder.empty();
  r.push(holder.children().length, holder.html());
  holder.remove();
  return r;
});
probe('replaceWith and replaceAll', function () {
  var holder = $('<div><b>old</b></div>');
  holder.find('b').replaceWith('<i>new</i>');
  var r = [holder.html()];
  $('<u>under</u>').replaceAll(holder.find('i'));
  r.push(holder.html());
  return r;
});
probe('data and data attributes', function () {
  var d = $('<div data-count="3" data-name="ann" data-json=\'{"a": [1, 2]}\' data-flag="true"></div>');
  d.data('extra', { b: 1 });
  return [d.data('count'), typeof d.data('count'), d.data('name'), d.data('json').a, d.data('flag'), d.data('extra').b,
    d.attr('data-extra') === undefined];
});

// Classes
probe('add remove has class', function () {
  var d = $('<div class="one"></div>');
  d.addClass('two three').removeClass('one');
  return [d.attr('class'), d.hasClass('two'), d.hasClass('one')];
});
probe('toggleClass', function () {
  var d = $('<div class="a"></div>');
  d.toggleClass('a b');
  var r = [d.attr('class')];
  d.toggleClass('c', true).toggleClass('b', false);
  r.push(d.attr('class'));
  d.addClass(function (i, current) { return current + '-x'; });
  r.push(d.attr('class'));
  return r;
});
probe('classes on many elements', function () {
  $('#list li').addClass('probe-mark');
  var r = [$('.probe-mark').length];
  $('#list li').removeClass('probe-mark');
  r.push($('.probe-mark').length, $('#list li').eq(2).attr('class'));
  return r;
});

// CSS and geometry
probe('css read', function () {
  var box = $('#box');
  return [box.css('width'), box.css('position'), box.css('left'), box.css('border-top-width'), box.css('paddingLeft'),
    box.css('color')];
});
probe('css write', function () {
  var d = $('<div/>').appendTo('body');
  d.css('width', 120).css({ height: '30px', 'margin-left': 5, backgroundColor: 'rgb(0, 128, 0)' });
  var r = [d.css('width'), d.css('height'), d.css('marginLeft'), d.css('background-color'), d[0].style.width];
  d.css('width', '+=10');
  r.push(d.css('width'));
  d.remove();
  return r;
});
probe('css of several properties', function () {
  var values = $('#box').css(['width', 'height', 'top']);
  return [values.width, values.height, values.top];
});
probe('opacity and z-index', function () {
  var d = $('<div/>').appendTo('body');
  d.css({ opacity: 0.5, position: 'relative', zIndex: 3 });
  var r = [d.css('opacity'), d.css('z-index')];
  d.remove();
  return r;
});
probe('width and height', function () {
  var box = $('#box');
  return [box.width(), box.height(), box.innerWidth(), box.innerHeight(), box.outerWidth(), box.outerHeight(),
    box.outerWidth(true), box.outerHeight(true)];
});
probe('set width and height', function () {
  var d = $('<div style="padding: 4px; border: 1px solid #000"></div>').appendTo('body');
  d.width(50).height(20);
  var r = [d.width(), d.outerWidth(), d.css('width'), d.height()];
  d.remove();
  return r;
});
probe('offset and position', function () {
  var offset = $('#inner').offset(), position = $('#inner').position(), boxOffset = $('#box').offset();
  return [offset.left, offset.top, position.left, position.top, boxOffset.left, boxOffset.top,
    $('#inner').offsetParent().attr('id')];
});
probe('set offset', function () {
  var d = $('<div style="position: absolute; width: 10px; height: 10px"></div>').appendTo('body');
  d.offset({ left: 70, top: 90 });
  var r = [d.offset().left, d.offset().top, d.css('left'), d.css('top')];
  d.remove();
  return r;
});
probe('scrollTop of a box', function () {
  var outer = $('<div style="height: 50px; overflow: auto"><div style="height: 200px"></div></div>').appendTo('body');
  outer.scrollTop(40);
  var r = [outer.scrollTop(), outer[0].scrollHeight];
  outer.remove();
  return r;
});
probe('show hide toggle visibility', function () {
  var d = $('<div>x</div>').appendTo('body');
  var r = [d.is(':visible')];
  d.hide();
  r.push(d.css('display'), d.is(':hidden'));
  d.show();
  r.push(d.css('display'), d.is(':visible'));
  d.toggle();
  r.push(d.css('display'));
  d.remove();
  r.push($('.hidden').is(':visible'), $('.hidden').show().css('display'));
  $('.hidden').hide();
  return r;
});

// Events
probe('bind and trigger with data', function () {
  var got = [];
  var d = $('<div id="ev1"></div>');
  d.on('custom', function (e, a, b) { got.push(e.type, this.id, a, b); });
  d.trigger('custom', ['x', 2]);
  d.on('click', { k: 'v' }, function (e) { got.push(e.data.k); });
  d.trigger('click');
  return got;
});
probe('delegated events', function () {
  var got = [];
  $('#events').on('click', '.item', function (e) {
    got.push(this.id, e.delegateTarget.id, e.currentTarget.id, e.target.id);
    return false;
  });
  $('#i2').trigger('click');
  $('#events').append('<a href="#" class="item" id="i3">3</a>');
  $('#i3').trigger('click');
  $('#events').off('click', '.item');
  $('#i3').remove();
  $('#i1').trigger('click');
  return got;
});
probe('native click reaches delegated handler', function () {
  var got = [];
  $('#events').on('click', 'a', function (e) {
    got.push(this.id, e.type, e.isDefaultPrevented());
    e.preventDefault();
  });
  document.getElementById('i1').click();
  $('#events').off('click');
  return got;
});
probe('namespaced events', function () {
  var got = [];
  var d = $('<div/>');
  d.on('click.one', function () { got.push('one'); });
  d.on('click.two', function () { got.push('two'); });
  d.on('focus.one', function () { got.push('focus'); });
  d.trigger('click');
  d.off('.one');
  d.trigger('click');
  d.trigger('focus');
  d.trigger('click.two');
  return got;
});
probe('one fires once', function () {
  var n = 0;
  var d = $('<div/>').one('click', function () { n++; });
  d.trigger('click').trigger('click');
  return n;
});
probe('propagation and default', function () {
  var got = [];
  var outer = $('<div><p><span>x</span></p></div>').appendTo('body');
  outer.on('click', function () { got.push('div'); });
  outer.find('p').on('click', function (e) { got.push('p'); e.stopPropagation(); });
  outer.find('span').on('click', function (e) { got.push('span'); e.preventDefault(); got.push(e.isDefaultPrevented()); });
  outer.find('span').trigger('click');
  outer.find('p').off('click').on('click', function () { got.push('p2'); return false; });
  outer.find('span').trigger('click');
  outer.remove();
  return got;
});
probe('event object', function () {
  var got = [];
  var d = $('<input>').appendTo('body');
  d.on('keydown', function (e) { got.push(e.type, e.which, e.target === d[0], e.isPropagationStopped()); });
  d.trigger($.Event('keydown', { which: 13 }));
  d.remove();
  return got;
});
probe('triggerHandler', function () {
  var d = $('<div/>');
  d.on('ask', function () { return 'answer'; });
  return [d.triggerHandler('ask'), d.triggerHandler('none') === undefined];
});
probe('proxy and off by handler', function () {
  var target = { name: 'obj', n: 0 };
  var handler = function () { this.n++; };
  var bound = $.proxy(handler, target);
  var d = $('<div/>').on('click', bound);
  d.trigger('click');
  d.off('click', bound);
  d.trigger('click');
  return target.n;
});

// Animations
probeLater('animate to a size', function (done) {
  var d = $('<div style="width: 10px; height: 10px"></div>').appendTo('body');
  d.animate({ width: 60, height: '+=5' }, 60, function () {
    var r = [d.css('width'), d.css('height'), d.is(':animated')];
    d.remove();
    done(r);
  });
});
probeLater('fade out and in', function (done) {
  var d = $('<div>fade</div>').appendTo('body');
  d.fadeOut(40, function () {
    var r = [d.css('display')];
    d.fadeIn(40, function () {
      r.push(d.css('display'), d.css('opacity'));
      d.remove();
      done(r);
    });
  });
});
probeLater('slide up and down', function (done) {
  var d = $('<div style="height: 30px">slide</div>').appendTo('body');
  d.slideUp(40).slideDown(40, function () {
    var r = [d.css('display'), d.height()];
    d.remove();
    done(r);
  });
});
probeLater('queue order and delay', function (done) {
  var order = [];
  var d = $('<div style="width: 10px"></div>').appendTo('body');
  d.animate({ width: 20 }, 30, function () { order.push('first ' + d.width()); })
    .delay(20)
    .queue(function (next) { order.push('queued'); next(); })
    .animate({ width: 30 }, 30, function () { order.push('second ' + d.width()); });
  d.promise().done(function () {
    order.push('promise');
    d.remove();
    done(order);
  });
});
probeLater('stop jumps to the end', function (done) {
  var d = $('<div style="width: 10px"></div>').appendTo('body');
  d.animate({ width: 200 }, 1000);
  setTimeout(function () {
    d.stop(true, true);
    var r = [d.css('width'), d.is(':animated')];
    d.remove();
    done(r);
  }, 30);
});

// Deferred
probe('deferred resolved', function () {
  var got = [];
  var deferred = $.Deferred();
  deferred.done(function (a, b) { got.push('done ' + a + b); }).fail(function () { got.push('fail'); })
    .always(function () { got.push('always'); });
  got.push(deferred.state());
  deferred.resolve(1, 2);
  got.push(deferred.state());
  return got;
});
probe('deferred rejected', function () {
  var got = [];
  var deferred = $.Deferred();
  deferred.fail(function (why) { got.push('fail ' + why); });
  deferred.reject('no');
  deferred.resolve('late');
  got.push(deferred.state());
  return got;
});
probeLater('then chains', function (done) {
  var order = [];
  var deferred = $.Deferred();
  deferred.then(function (v) { order.push('a' + v); return v * 2; })
    .then(function (v) { order.push('b' + v); return $.Deferred().resolve(v + 1).promise(); })
    .then(function (v) { order.push('c' + v); done(order); });
  deferred.resolve(5);
  order.push('after resolve');
});
probeLater('when joins', function (done) {
  var first = $.Deferred(), second = $.Deferred();
  $.when(first, second, 'plain').done(function (a, b, c) { done([a, b, c]); });
  setTimeout(function () { second.resolve('two'); }, 10);
  first.resolve('one');
});
probe('notify progress', function () {
  var got = [];
  var deferred = $.Deferred();
  deferred.progress(function (p) { got.push(p); });
  deferred.notify(10).notify(50).resolve();
  deferred.notify(90);
  return got;
});

// Ajax of a file beside the page
probeLater('ajax json', function (done) {
  $.ajax({ url: 'data.json', dataType: 'json' }).done(function (data, status) {
    done([data.name, data.items, data.nested.ok, status]);
  }).fail(function (xhr, status, error) { done('failed ' + status + ' ' + error); });
});
probeLater('get text', function (done) {
  $.get('data.txt', function (text) { done($.trim(text)); }, 'text').fail(function (xhr, status) { done('failed ' + status); });
});
probeLater('getJSON', function (done) {
  $.getJSON('data.json').then(function (data) { done(data.items.length); }, function (xhr, status) { done('failed ' + status); });
});

// Forms
probe('serialize', function () {
  return $('#form').serialize();
});
probe('serializeArray', function () {
  return $.map($('#form').serializeArray(), function (field) { return field.name + '=' + field.value; });
});
probe('param', function () {
  return [$.param({ a: [1, 2], b: 'x y', c: { d: 1 } }), $.param({ a: [1, 2] }, true)];
});

// Utilities
probe('each map grep inArray', function () {
  var sum = 0;
  $.each([1, 2, 3], function (i, v) { sum += v * i; });
  var keys = [];
  $.each({ p: 1, q: 2 }, function (key) { keys.push(key); });
  return [sum, keys, $.map([1, 2, 3], function (v) { return v > 1 ? v * 10 : null; }),
    $.grep([1, 2, 3, 4], function (v) { return v % 2 === 0; }), $.inArray(3, [1, 2, 3])];
});
probe('extend', function () {
  var deep = $.extend(true, {}, { a: { b: 1, c: [1] } }, { a: { d: 2 } });
  var shallow = $.extend({}, { a: { b: 1 } }, { a: { d: 2 } });
  return [deep.a.b, deep.a.d, deep.a.c, shallow.a.b === undefined];
});
probe('type checks', function () {
  return [$.type([]), $.type(null), $.type(/x/), $.isArray([]), $.isPlainObject({}), $.isFunction(probe),
    $.isNumeric('4.5'), $.isEmptyObject({})];
});
probe('parse and trim', function () {
  return [$.trim('  x  '), $.parseJSON('{"a": [1]}').a, $.parseHTML('<b>1</b><i>2</i>').length,
    $.contains(document.getElementById('list'), $('#list li')[0])];
});
