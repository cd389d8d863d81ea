// Everyday jQuery UI (with jQuery 1.12.4) as a page author writes it: the
// widget factory, the position utility, draggable and droppable driven by
// the mouse's events, tabs, accordion, progress bar, slider, date picker,
// the focusable and tabbable selectors, autocomplete, spinner, select
// menu, check boxes, colour animation, dialogs, and sortable, resizable and
// selectable lists and boxes.

function byId(id) { return document.getElementById(id); }
function mouse(target, type, x, y) {
  $(target).trigger($.Event(type, { which: 1, button: 0, pageX: x, pageY: y, clientX: x, clientY: y }));
}

probe('widget factory', function () {
  var events = [];
  $.widget('probe.counter', {
    options: { start: 1, step: 1 },
    _create: function () {
      this.value = this.options.start;
      this.element.addClass('counter').text(this.value);
    },
    increase: function () {
      this.value += this.options.step;
      this.element.text(this.value);
      this._trigger('changed', null, { value: this.value });
    },
    _setOption: function (key, value) {
      this._super(key, value);
      events.push('set ' + key);
    },
    _destroy: function () { this.element.removeClass('counter').text(''); }
  });
  var el = $('<div>').appendTo('#fixture').counter({ step: 2, changed: function (e, data) { events.push(e.type + ' ' + data.value); } });
  el.counter('increase');
  el.counter('option', 'step', 5);
  el.counter('increase');
  var r = [el.text(), el.hasClass('counter'), el.counter('option', 'step'), events, typeof el.counter('instance'),
    el.is(':probe-counter')];
  el.counter('destroy');
  r.push(el.hasClass('counter'), el.text());
  el.remove();
  return r;
});
probe('unique id and keyCode', function () {
  var el = $('<div>').uniqueId();
  var r = [/^ui-id-\d+$/.test(el.attr('id'))];
  el.removeUniqueId();
  r.push(el.attr('id'), $.ui.keyCode.ENTER, $.ui.keyCode.ESCAPE, $.ui.version);
  return r;
});
probe('focusable and tabbable', function () {
  var ids = function (selector) {
    return $('#focus-list').find(selector).map(function () { return this.id; }).get();
  };
  return [ids(':focusable'), ids(':tabbable')];
});
probe('position utility', function () {
  var placed = $('#placed');
  placed.position({ my: 'left top', at: 'right bottom', of: '#anchor' });
  var r = [placed.offset().left, placed.offset().top];
  placed.position({ my: 'center', at: 'center', of: '#anchor' });
  r.push(placed.offset().left, placed.offset().top);
  placed.position({ my: 'right-10 top+5', at: 'left top', of: '#anchor' });
  r.push(placed.css('left'), placed.css('top'));
  return r;
});
probe('draggable and droppable', function () {
  var seen = [];
  $('#drop').droppable({ drop: function (e, ui) { seen.push('drop ' + ui.draggable.attr('id')); } });
  $('#drag').draggable({
    start: function () { seen.push('start'); },
    stop: function (e, ui) { seen.push('stop ' + Math.round(ui.position.left) + ' ' + Math.round(ui.position.top)); }
  });
  var drag = byId('drag');
  mouse(drag, 'mousedown', 510, 70);
  mouse(document, 'mousemove', 530, 80);
  mouse(document, 'mousemove', 620, 90);
  mouse(document, 'mouseup', 620, 90);
  var r = [seen, drag.style.left, drag.style.top, $('#drag').hasClass('ui-draggable'), $('#drop').hasClass('ui-droppable')];
  $('#drag').draggable('destroy');
  $('#drop').droppable('destroy');
  return r;
});
probe('tabs', function () {
  var tabs = $('#tabs').tabs();
  var r = [tabs.tabs('option', 'active'), $('#tab-1').css('display'), $('#tab-2').css('display'),
    $('#tabs li').eq(0).attr('aria-selected'), $('#tabs li').eq(0).hasClass('ui-tabs-active')];
  tabs.tabs('option', 'active', 1);
  r.push($('#tab-1').css('display'), $('#tab-2').css('display'), $('#tab-2').attr('aria-hidden'),
    $('#tabs li').eq(1).hasClass('ui-state-active'));
  $('#tabs li a').eq(0).trigger('click');
  r.push(tabs.tabs('option', 'active'));
  return r;
});
probe('accordion', function () {
  var accordion = $('#accordion').accordion({ animate: false, heightStyle: 'content' });
  var panels = $('#accordion > div');
  var r = [accordion.accordion('option', 'active'), panels.eq(0).css('display'), panels.eq(1).css('display')];
  $('#accordion h3').eq(1).trigger('click');
  r.push(accordion.accordion('option', 'active'), panels.eq(0).css('display'), panels.eq(1).css('display'),
    $('#accordion h3').eq(1).attr('aria-expanded'));
  return r;
});
probe('progress bar and slider', function () {
  var bar = $('#progress').progressbar({ value: 30 });
  var r = [bar.attr('aria-valuenow'), bar.find('.ui-progressbar-value')[0].style.width];
  bar.progressbar('value', 75);
  r.push(bar.progressbar('value'), bar.find('.ui-progressbar-value')[0].style.width);
  var changes = [];
  var slider = $('#slider').slider({ min: 0, max: 10, value: 2, change: function (e, ui) { changes.push(ui.value); } });
  slider.slider('value', 7);
  r.push(slider.slider('value'), slider.find('.ui-slider-handle')[0].style.left, changes);
  return r;
});
probe('date picker', function () {
  var picker = $('#picker').datepicker({ defaultDate: new Date(2013, 4, 17), firstDay: 1 });
  var r = [picker.find('.ui-datepicker-month').text(), picker.find('.ui-datepicker-year').text(),
    picker.find('td[data-handler="selectDay"]').length, picker.find('.ui-state-active').text()];
  picker.datepicker('setDate', new Date(2013, 5, 3));
  var date = picker.datepicker('getDate');
  r.push(date.getFullYear(), date.getMonth(), date.getDate(), picker.find('.ui-datepicker-month').text(),
    $.datepicker.formatDate('yy-mm-dd', date), $.datepicker.parseDate('dd/mm/yy', '05/07/2014').getMonth());
  return r;
});
probe('autocomplete', function () {
  var opened = [];
  var auto = $('#auto').autocomplete({ source: ['apple', 'apricot', 'banana', 'cherry'], delay: 0, minLength: 1,
    open: function () { opened.push('open'); } });
  auto.val('ap');
  auto.autocomplete('search', 'ap');
  var menu = auto.autocomplete('widget');
  var r = [opened, menu.find('li').length, menu.find('li').first().text(), menu.css('display')];
  auto.autocomplete('close');
  r.push(menu.css('display'));
  return r;
});
probe('spinner and select menu', function () {
  var spin = $('#spin').spinner({ step: 2, min: 0, max: 10 });
  spin.spinner('stepUp');
  var r = [spin.spinner('value'), spin.val()];
  spin.spinner('stepUp', 5);
  r.push(spin.spinner('value'));
  var select = $('#menu-select').selectmenu();
  r.push($('#menu-select-button .ui-selectmenu-text').text(), select.css('display'));
  byId('menu-select').selectedIndex = 2;
  select.selectmenu('refresh');
  r.push($('#menu-select-button .ui-selectmenu-text').text());
  return r;
});
probe('check box radio', function () {
  var check = $('#check').checkboxradio();
  var label = $('label[for="check"]');
  var r = [label.hasClass('ui-checkboxradio-label'), label.hasClass('ui-checkboxradio-checked')];
  byId('check').checked = true;
  check.checkboxradio('refresh');
  r.push(label.hasClass('ui-checkboxradio-checked'), label.find('.ui-icon').length);
  return r;
});
probeLater('colour animation', function (done) {
  $('#box').animate({ backgroundColor: 'rgb(0, 0, 255)' }, 50, function () {
    done([$('#box').css('background-color'), byId('box').style.backgroundColor]);
  });
});
probeLater('effects', function (done) {
  $('#box').hide('fade', {}, 30, function () {
    var r = [$('#box').css('display')];
    $('#box').show('blind', {}, 30, function () {
      r.push($('#box').css('display'), $('#box').css('height'));
      done(r);
    });
  });
});
probe('dialog', function () {
  var events = [];
  var dialog = $('#dialog').dialog({ autoOpen: false, modal: false, width: 300,
    open: function () { events.push('open'); }, close: function () { events.push('close'); } });
  var r = [dialog.dialog('isOpen')];
  dialog.dialog('open');
  var widget = dialog.dialog('widget');
  r.push(dialog.dialog('isOpen'), widget.find('.ui-dialog-title').text(), widget.css('display'), widget.outerWidth(),
    widget.attr('role'), widget.find('.ui-dialog-titlebar-close').length);
  dialog.dialog('close');
  r.push(dialog.dialog('isOpen'), widget.css('display'), events);
  dialog.dialog('destroy');
  return r;
});
probe('sortable', function () {
  var seen = [];
  var list = $('#sortable').sortable({ update: function () { seen.push('update'); } });
  var first = byId('s1');
  mouse(first, 'mousedown', 510, 205);
  mouse(document, 'mousemove', 510, 215);
  mouse(document, 'mousemove', 510, 250);
  mouse(document, 'mousemove', 510, 252);
  mouse(document, 'mouseup', 510, 252);
  var r = [list.sortable('toArray'), seen, $('#sortable li').length];
  list.sortable('destroy');
  return r;
});
probe('resizable', function () {
  var seen = [];
  var box = $('#resize').resizable({ handles: 'se', stop: function (e, ui) { seen.push(ui.size.width + 'x' + ui.size.height); } });
  var handle = box.find('.ui-resizable-se')[0];
  var r = [box.find('.ui-resizable-handle').length, !!handle];
  mouse(handle, 'mousedown', 709, 239);
  mouse(document, 'mousemove', 729, 249);
  mouse(document, 'mousemove', 739, 259);
  mouse(document, 'mouseup', 739, 259);
  r.push(seen, byId('resize').style.width, byId('resize').style.height);
  box.resizable('destroy');
  return r;
});
probe('selectable', function () {
  var chosen = [];
  var list = $('#select-list').selectable({ stop: function () {
    $('.ui-selected', this).each(function () { chosen.push(this.id); });
  } });
  var r = [$('#select-list li.ui-selectee').length];
  mouse(byId('select-list'), 'mousedown', 495, 295);
  mouse(document, 'mousemove', 520, 330);
  mouse(document, 'mouseup', 520, 330);
  r.push(chosen);
  list.selectable('destroy');
  return r;
});
