import { App, Flex, Form, Radio, Slider, Typography } from 'antd';
import { errorText } from '../../bridge/host_ipc';
import type { StoreAction } from '../../generated/wire';
import { useAppSelector, useDispatch } from '../../state/hooks';
import { FONT_SIZES, fontChoice, sliderFromWidth, widthFromSlider, type FontChoice } from './settings_values';

export function useSettingsDispatch(): (action: StoreAction) => void {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  return (action) => void dispatch(action).catch((error: unknown) => void message.error(errorText(error)));
}

export function AppearanceTab() {
  const theme = useAppSelector((state) => state.ui.theme);
  const width = useAppSelector((state) => state.ui.sidebarWidth);
  const fontSize = useAppSelector((state) => state.ui.editorFontSize);
  const send = useSettingsDispatch();

  return (
    <Form layout="vertical" component="div">
      <Form.Item label="Theme">
        <Radio.Group
          optionType="button"
          value={theme === 'dark' || theme === 'light' ? theme : undefined}
          onChange={(event) => send({ type: 'ui/setTheme', payload: event.target.value as 'light' | 'dark' })}
          options={[
            { label: 'Light', value: 'light' },
            { label: 'Dark', value: 'dark' },
          ]}
        />
      </Form.Item>
      <Form.Item label="Sidebar Width">
        <Flex align="center" gap={12}>
          <Typography.Text type="secondary">Narrow</Typography.Text>
          <Slider
            style={{ flex: 1 }}
            min={20}
            max={40}
            value={sliderFromWidth(width)}
            onChange={(value) => send({ type: 'ui/setSidebarWidth', payload: widthFromSlider(value) })}
            aria-label="Sidebar Width"
          />
          <Typography.Text type="secondary">Wide</Typography.Text>
        </Flex>
      </Form.Item>
      <Form.Item label="Font Size">
        <Radio.Group
          optionType="button"
          value={fontChoice(fontSize)}
          onChange={(event) =>
            send({ type: 'ui/setEditorFontSize', payload: FONT_SIZES[event.target.value as FontChoice] })
          }
          options={[
            { label: 'Small', value: 'small' },
            { label: 'Medium', value: 'medium' },
            { label: 'Large', value: 'large' },
          ]}
        />
      </Form.Item>
    </Form>
  );
}
